#!/usr/bin/env python3
"""Writes the table of io_mesh_zmd/palette.py from the editor's own palette.

    blender/make_palette.py build/facetine

The editor in its headless mode writes the 768 DAC bytes of its palette (red,
green, blue of entries 0..255, 6-bit values) with a `palette FILE` line; that
file becomes the add-on's table, so the add-on never carries a palette of its
own making. Only the table between its `# fmt: off` and `# fmt: on` lines is
written; the rest of the module stays as it is. tests/palette_test.py checks
that the table still matches.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "io_mesh_zmd", "palette.py")

# The table's first and last lines in io_mesh_zmd/palette.py; what lies outside
# them (the header, the functions on the table) is written by hand and kept.
TABLE_START = "# fmt: off\n"
TABLE_END = "# fmt: on\n"


def palette_bytes(facetine):
    facetine = os.path.abspath(facetine)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([facetine, "--headless", "--script", "-"], input=b"palette palette.bin\n",
                       cwd=folder, check=True, timeout=60)
        with open(os.path.join(folder, "palette.bin"), "rb") as f:
            data = f.read()
    if len(data) != 768:
        raise SystemExit(f"make_palette: {facetine} wrote {len(data)} palette bytes, not 768")
    return data


def table_text(data):
    lines = [TABLE_START + "PALETTE = ("]
    for first in range(0, 256, 4):
        entries = ", ".join(f"({data[3 * i]:2d}, {data[3 * i + 1]:2d}, {data[3 * i + 2]:2d})"
                            for i in range(first, first + 4))
        lines.append(f"    {entries},  # {first}..{first + 3}")
    lines.append(")")
    return "\n".join(lines) + "\n" + TABLE_END


def module_text(old, data):
    """The module's text old with its table written again from data."""
    start = old.find(TABLE_START)
    end = old.find(TABLE_END, start)
    if start < 0 or end < 0:
        raise SystemExit(f"make_palette: {TARGET} has no table between {TABLE_START.strip()!r} "
                         f"and {TABLE_END.strip()!r}")
    return old[:start] + table_text(data) + old[end + len(TABLE_END):]


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_palette.py FACETINE")
    with open(TARGET) as f:
        old = f.read()
    text = module_text(old, palette_bytes(sys.argv[1]))
    with open(TARGET + ".tmp", "w") as f:
        f.write(text)
    os.replace(TARGET + ".tmp", TARGET)
    print(f"make_palette: {TARGET}")


if __name__ == "__main__":
    main()
