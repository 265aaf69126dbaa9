# Meshes as Wavefront OBJ text with its MTL material text, for zmdtool import.
#
# The add-on writes the OBJ itself rather than through Blender's OBJ exporter:
# the coordinates go out Y-up, as Blender's exporter writes them by default and as
# zmdtool import reads an OBJ without an axis option (the editor's (x, y, z) is
# the OBJ's (x, -y, -z), so Blender's (x, y, z) is the OBJ's (x, z, -y)), and at
# full precision (repr gives the shortest text that reads back as the same double,
# so a float32 coordinate comes back bit for bit, where Blender's exporter keeps
# six decimals), faces keep
# their order and their corners, one "usemtl" line starts each run of faces of
# one material, and nothing but positions and faces is written. Faces without a
# material take "(null)", a name the MTL does not hold, so zmdtool gives them
# its default colour. Kd is the material's colour in linear light, as Blender
# keeps it and as Blender's own exporter writes it.
import re

NO_MATERIAL = "(null)"


class MeshPart:
    """One mesh in the editor's axes: positions (x, y, z of every vertex, flat),
    faces as runs of loop_vertices (face_starts, face_sizes, reversed when the
    object's transform mirrors), and the index into the material list of every
    face (-1 for none)."""

    def __init__(self, name, positions, loop_vertices, face_starts, face_sizes, face_materials, reverse):
        self.name = name
        self.positions = positions
        self.loop_vertices = loop_vertices
        self.face_starts = face_starts
        self.face_sizes = face_sizes
        self.face_materials = face_materials
        self.reverse = reverse
        self.skip = frozenset()


def material_names(names):
    """OBJ names for Blender's material names: blanks (which end a name in an
    "usemtl" line) become '_', and a name that two materials would share gets
    a number."""
    result = []
    taken = {NO_MATERIAL}
    for name in names:
        base = re.sub(r"\s", "_", name) or "material"
        candidate = base
        number = 1
        while candidate in taken:
            number += 1
            candidate = f"{base}_{number}"
        taken.add(candidate)
        result.append(candidate)
    return result


def obj_text(parts, names, mtl_name):
    """The OBJ text of parts, one "o" group each; names are the OBJ material
    names that face_materials index."""
    out = [f"# {len(parts)} meshes from Blender for zmdtool\n", f"mtllib {mtl_name}\n"]
    base = 1
    for part in parts:
        p = part.positions
        out.append(f"o {_printable(part.name)}\n")
        # From the editor's axes to the OBJ's, Y-up: negation is exact.
        out.extend(f"v {p[i]!r} {-p[i + 1]!r} {-p[i + 2]!r}\n" for i in range(0, len(p), 3))
        loops = part.loop_vertices
        current = None
        for f, (start, size) in enumerate(zip(part.face_starts, part.face_sizes)):
            if f in part.skip:
                continue
            m = part.face_materials[f]
            name = names[m] if m >= 0 else NO_MATERIAL
            if name != current:
                out.append(f"usemtl {name}\n")
                current = name
            corners = loops[start:start + size]
            if part.reverse:
                # Mirrored, the corners run the other way round: reversed, the first kept.
                corners[1:] = corners[:0:-1]
            if size == 3:
                out.append(f"f {corners[0] + base} {corners[1] + base} {corners[2] + base}\n")
            else:
                out.append("f " + " ".join(str(v + base) for v in corners) + "\n")
        base += len(p) // 3
    return "".join(out)


def mtl_text(names, colours):
    """The MTL text: one material for each name, Kd its linear colour."""
    out = ["# materials from Blender, Kd in linear light\n"]
    for name, (r, g, b) in zip(names, colours):
        out.append(f"\nnewmtl {name}\nKd {r:.6f} {g:.6f} {b:.6f}\nKs 0.000000 0.000000 0.000000\nillum 1\n")
    return "".join(out)


def _printable(name):
    return "".join(c if c.isprintable() else "?" for c in name) or "mesh"
