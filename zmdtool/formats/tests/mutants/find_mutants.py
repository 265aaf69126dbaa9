#!/usr/bin/env python3
"""Looks for inputs that stop zmdtool's readers: mutates Debian's assimp-testmodels
with a fixed seed, runs `zmdtool import` on each mutant under a time and memory
limit and keeps the ones that crash, hang or run out of memory, then shrinks each
kept one by removing byte ranges while it still stops the same way.

    find_mutants.py ZMDTOOL OUT_FOLDER [--count N] [--seed S] [--timeout SECONDS] [--formats .cob,.dae]

Bounded: N mutants (default 500), each run at most --timeout seconds (default 5)
and 1 GiB of address space. The committed fixtures in this folder came from it.
"""
import argparse
import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile

MODELS = "/usr/share/assimp/models"
FORMATS = (".ply", ".stl", ".off", ".fbx", ".dae", ".3ds", ".cob", ".x", ".ase", ".ac",
           ".ms3d", ".lwo", ".md2", ".smd", ".nff", ".q3o", ".raw", ".xgl", ".b3d", ".irrmesh")
LARGEST = 64 * 1024


def limits():
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def outcome(zmdtool, path, timeout, folder):
    try:
        r = subprocess.run([zmdtool, "import", path, os.path.join(folder, "out.zmd")],
                           cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=timeout, preexec_fn=limits)
    except subprocess.TimeoutExpired:
        return "hang"
    if r.returncode < 0:
        return signal.Signals(-r.returncode).name
    if b"bad_alloc" in r.stderr or b"needed more than" in r.stderr:
        return "memory"
    if b"took longer than" in r.stderr:
        return "hang"
    stopped = re.search(rb"the reader stopped \(([a-z ]+)\)", r.stderr)
    if stopped:
        return stopped.group(1).decode().replace(" ", "-")
    return None


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        kind = rng.randrange(4)
        at = rng.randrange(len(data)) if data else 0
        if kind == 0 and data:
            data[at] = rng.randrange(256)
        elif kind == 1:
            data[at:at] = rng.choice([b"inf", b"-1", b"999999999", b"\0", b"nan", b"1e38"])
        elif kind == 2 and data:
            del data[at:at + rng.randint(1, 64)]
        elif data:
            end = min(len(data), at + rng.randint(1, 64))
            data[at:at] = data[at:end]
    return bytes(data)


def shrink(zmdtool, data, suffix, want, timeout, folder, keep=b""):
    """Removes byte ranges while the input still stops the same way (and still
    holds keep, when given)."""
    path = os.path.join(folder, "shrink" + suffix)
    step = max(1, len(data) // 2)
    while step >= 1:
        at = 0
        while at < len(data):
            trial = data[:at] + data[at + step:]
            with open(path, "wb") as f:
                f.write(trial)
            if trial and keep in trial and outcome(zmdtool, path, timeout, folder) == want:
                data = trial
            else:
                at += step
        step //= 2
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zmdtool")
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=5.0)
    parser.add_argument("--formats", default=",".join(FORMATS), help="suffixes to mutate, such as .cob,.dae")
    args = parser.parse_args()
    formats = tuple(args.formats.split(","))
    sources = []
    for root, _, files in os.walk(MODELS):
        for name in files:
            path = os.path.join(root, name)
            if name.lower().endswith(formats) and os.path.getsize(path) <= LARGEST:
                sources.append(path)
    sources.sort()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    found = {}
    with tempfile.TemporaryDirectory() as folder:
        for n in range(args.count):
            source = rng.choice(sources)
            suffix = os.path.splitext(source)[1].lower()
            with open(source, "rb") as f:
                data = mutate(rng, f.read())
            path = os.path.join(folder, "mutant" + suffix)
            with open(path, "wb") as f:
                f.write(data)
            what = outcome(args.zmdtool, path, args.timeout, folder)
            if what is None:
                continue
            key = (suffix, what)
            print(f"{n}: {source} -> {what}", flush=True)
            if key in found and len(found[key]) <= len(data):
                continue
            found[key] = shrink(args.zmdtool, data, suffix, what, args.timeout, folder)
            name = os.path.join(args.out, f"{what.lower()}{suffix}")
            with open(name, "wb") as f:
                f.write(found[key])
            print(f"   kept {name}: {len(found[key])} bytes", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
