#!/usr/bin/env python3
"""The add-on's palette table against the editor's own palette.

    palette_test.py FACETINE

facetine --headless writes its 768 DAC bytes with a `palette FILE` line; every
entry of io_mesh_zmd/palette.py must hold the same three values. On a
difference, blender/make_palette.py FACETINE writes the table again.
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "io_mesh_zmd"))
import palette  # noqa: E402


def main():
    facetine = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([facetine, "--headless", "--script", "-"], input=b"palette palette.bin\n", cwd=folder,
                       check=True, timeout=60)
        with open(os.path.join(folder, "palette.bin"), "rb") as f:
            data = f.read()
    if len(data) != 768:
        sys.exit(f"facetine wrote {len(data)} palette bytes, not 768")
    editor = [tuple(data[3 * i:3 * i + 3]) for i in range(256)]
    table = [tuple(entry) for entry in palette.PALETTE]
    if len(table) != 256:
        sys.exit(f"the add-on's palette has {len(table)} entries, not 256")
    wrong = [i for i in range(256) if table[i] != editor[i]]
    for i in wrong[:10]:
        print(f"entry {i}: the add-on has {table[i]}, the editor {editor[i]}", file=sys.stderr)
    if wrong:
        sys.exit(f"{len(wrong)} palette entries differ; run blender/make_palette.py {sys.argv[1]}")
    print("the add-on's 256 palette entries are the editor's")


if __name__ == "__main__":
    main()
