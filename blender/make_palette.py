#!/usr/bin/env python3
"""Writes io_mesh_zmd/palette.py from the editor's own palette.

    blender/make_palette.py build/facetine

The editor in its headless mode writes the 768 DAC bytes of its palette (red,
green, blue of entries 0..255, 6-bit values) with a `palette FILE` line; that
file becomes the add-on's table, so the add-on never carries a palette of its
own making. tests/palette_test.py checks that the table still matches.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "io_mesh_zmd", "palette.py")

HEADER = '''\
# The editor's 256-entry palette as 6-bit DAC values (0..63) of red, green and
# blue, entry i at PALETTE[i]: four ramps of 64 shades, green, red, yellow and
# blue, each from black to full intensity.
#
# Written by blender/make_palette.py from what `facetine --headless` writes with
# a `palette FILE` line; blender/tests/palette_test.py compares the two.
'''

FUNCTIONS = '''

def dac_to_srgb8(value):
    """A 6-bit DAC value as the 8-bit sRGB value the editor's pictures give it."""
    return (value * 255 + 31) // 63


def srgb_to_linear(component):
    """An sRGB-encoded component (0..1) as linear light (0..1)."""
    if component <= 0.04045:
        return component / 12.92
    return ((component + 0.055) / 1.055) ** 2.4


def linear_colour(index):
    """Palette entry index as linear red, green, blue (0..1), the way Blender
    keeps colours: the 8-bit sRGB value of each component, decoded."""
    return tuple(srgb_to_linear(dac_to_srgb8(v) / 255.0) for v in PALETTE[index])
'''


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


def module_text(data):
    lines = [HEADER, "# fmt: off", "PALETTE = ("]
    for first in range(0, 256, 4):
        entries = ", ".join(f"({data[3 * i]:2d}, {data[3 * i + 1]:2d}, {data[3 * i + 2]:2d})"
                            for i in range(first, first + 4))
        lines.append(f"    {entries},  # {first}..{first + 3}")
    lines.append(")")
    lines.append("# fmt: on")
    return "\n".join(lines) + "\n" + FUNCTIONS


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_palette.py FACETINE")
    text = module_text(palette_bytes(sys.argv[1]))
    with open(TARGET + ".tmp", "w") as f:
        f.write(text)
    os.replace(TARGET + ".tmp", TARGET)
    print(f"make_palette: {TARGET}")


if __name__ == "__main__":
    main()
