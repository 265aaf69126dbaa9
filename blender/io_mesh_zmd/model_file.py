# The editor's model file read into polygons, without Blender, and the turn
# between the editor's axes and Blender's.
#
# The file has no header: a little-endian int16 count N, then N corner counts
# (uint8), the X, Y and Z blocks of 4N float32 each (four slots a polygon, used or
# not) and N colour bytes, 2 + 50 N bytes in all. read_model refuses a file the
# editor would load only in part (shorter than its count needs, a count outside
# 0..1000) and takes the first 2 + 50 N bytes of a longer one, as the editor does,
# with a warning. Messages say what the file departs in, in zmdtool info's words.
#
# The editor's world has X to the right, Y down and Z away from the eye of its
# starting view. Blender has Z up and its front view looks along +Y. Turning the
# model half a turn about X (editor (x, y, z) to Y-up (x, -y, -z)) and then Y-up
# to Blender's Z-up as every glTF reader does ((x, y, z) to (x, -z, y)) gives
# editor (x, y, z) -> Blender (x, z, -y): up stays up, the side the editor's
# starting view shows is the side Blender's front view shows, and since it is a
# turn, not a mirror, every polygon keeps its corner order and its outside.
import array
import math
import os
import stat
import sys

MAX_POLYGONS = 1000
HEADER_BYTES = 2
BYTES_PER_POLYGON = 50
SLOTS_PER_POLYGON = 4
MAX_FILE_BYTES = HEADER_BYTES + BYTES_PER_POLYGON * MAX_POLYGONS


class ModelFileError(Exception):
    """A model file that cannot be imported; the text says why."""


def editor_to_blender(x, y, z):
    return x, z, -y


def blender_to_editor(x, y, z):
    return x, -z, y


def plural(count, one, many):
    return f"{count} {one if count == 1 else many}"


def index_list(indices):
    """Polygon numbers as " 2 5..9 12": runs of three or more shortened to their ends."""
    parts = []
    i = 0
    while i < len(indices):
        j = i
        while j + 1 < len(indices) and indices[j + 1] == indices[j] + 1:
            j += 1
        if j - i >= 2:
            parts.append(f"{indices[i]}..{indices[j]}")
        else:
            parts.extend(str(indices[k]) for k in range(i, j + 1))
        i = j + 1
    return " ".join(parts)


def _short_end(count, length):
    """Where a file of length bytes, too short for count, ends, as zmdtool info
    says it."""
    blocks = [
        ("vertexCount", HEADER_BYTES, count, 1),
        ("coordX", HEADER_BYTES + count, 16 * count, 4),
        ("coordY", HEADER_BYTES + 17 * count, 16 * count, 4),
        ("coordZ", HEADER_BYTES + 33 * count, 16 * count, 4),
        ("colour", HEADER_BYTES + 49 * count, count, 1),
    ]
    for b, (name, start, size, width) in enumerate(blocks):
        if length >= start + size:
            continue
        item = (length - start) // width
        text = f"the file ends in the {name} block at {'slot' if width == 4 else 'polygon'} {item}: the rest of {name}"
        later = [n for n, _, _, _ in blocks[b + 1:]]
        for k, other in enumerate(later):
            text += (" and " if k + 1 == len(later) else ", ") + other
        return text + (" are missing" if later else " is missing")
    return ""


class Model:
    """Polygons as the file holds them: corner counts, colours and the four
    slots of every polygon (float32 values in array('f') blocks)."""

    def __init__(self, count, counts, xs, ys, zs, colours):
        self.count = count
        self.counts = counts
        self.xs = xs
        self.ys = ys
        self.zs = zs
        self.colours = colours

    def corners(self, polygon):
        """The used corners of a polygon of 3 or 4 corners, in the editor's axes."""
        first = SLOTS_PER_POLYGON * polygon
        return [(self.xs[first + k], self.ys[first + k], self.zs[first + k])
                for k in range(self.counts[polygon])]


def decode_model(data, length=None):
    """A Model from the bytes of a model file, and the warnings it gives.
    length is the file's length when data holds only its head (at least as many
    bytes as the count needs). Raises ModelFileError for a file the editor would
    not load whole."""
    if length is None:
        length = len(data)
    if length < HEADER_BYTES:
        raise ModelFileError(f"short: {plural(length, 'byte', 'bytes')}, not even the 2-byte count")
    count = int.from_bytes(data[0:2], "little", signed=True)
    if count < 0 or count > MAX_POLYGONS:
        raise ModelFileError(f"count out of range: the count field holds {count}, the format allows 0 to "
                             f"{MAX_POLYGONS}; the file has {plural(length, 'byte', 'bytes')}")
    needed = HEADER_BYTES + BYTES_PER_POLYGON * count
    if length < needed:
        raise ModelFileError(f"short: {plural(length, 'byte', 'bytes')} where a count of {count} needs "
                             f"{needed}; {_short_end(count, length)}")
    warnings = []
    if length > needed:
        warnings.append(f"long: {plural(length - needed, 'byte', 'bytes')} after the {needed} that a count "
                        f"of {count} needs; the editor ignores them")

    def floats(start):
        block = array.array("f")
        block.frombytes(bytes(data[start:start + 16 * count]))
        if sys.byteorder != "little":
            block.byteswap()
        return block

    counts = bytes(data[HEADER_BYTES:HEADER_BYTES + count])
    xs = floats(HEADER_BYTES + count)
    ys = floats(HEADER_BYTES + 17 * count)
    zs = floats(HEADER_BYTES + 33 * count)
    colours = bytes(data[HEADER_BYTES + 49 * count:HEADER_BYTES + 50 * count])
    return Model(count, counts, xs, ys, zs, colours), warnings


def read_model(path):
    """The Model in the file at path and its warnings; ModelFileError with a
    whole message when the file cannot be read or imported."""
    try:
        info = os.stat(path)
    except OSError as error:
        raise ModelFileError(f"cannot read {path}: {error.strerror}") from None
    if not stat.S_ISREG(info.st_mode):
        raise ModelFileError(f"cannot read {path}: not a regular file")
    try:
        with open(path, "rb") as f:
            # The largest model is 50002 bytes: what lies beyond is never used.
            data = f.read(MAX_FILE_BYTES)
            length = max(len(data), os.fstat(f.fileno()).st_size)
    except OSError as error:
        raise ModelFileError(f"cannot read {path}: {error.strerror}") from None
    return decode_model(data, length)


def drawable_polygons(model):
    """The polygons the editor draws (3 or 4 corners, finite coordinates), in
    list order, and a warning for each kind left out."""
    kept = []
    other_counts = []
    not_finite = []
    for i in range(model.count):
        n = model.counts[i]
        if n != 3 and n != 4:
            other_counts.append(i)
            continue
        if not all(math.isfinite(v) for corner in model.corners(i) for v in corner):
            not_finite.append(i)
            continue
        kept.append(i)
    warnings = []
    if other_counts:
        warnings.append(f"{plural(len(other_counts), 'polygon', 'polygons')} with a corner count other than "
                        f"3 or 4 left out (the editor does not draw them): {index_list(other_counts)}")
    if not_finite:
        warnings.append(f"{plural(len(not_finite), 'polygon', 'polygons')} with a coordinate that is not "
                        f"finite left out: {index_list(not_finite)}")
    return kept, warnings
