# Between Blender's meshes and the model: the object an imported model file
# becomes, and the meshes an export hands to zmdtool.
#
# An imported model is one mesh object: one face per polygon the editor draws, in
# list order, each with its corners in order (quadrilaterals stay quadrilaterals);
# corners at exactly the same position share one vertex, as the editor moves them
# together. Each colour byte used is one material "colour_NNN" (the names
# zmdtool's exports give), whose base colour is the palette entry in linear light.
#
# An export takes the evaluated meshes (modifiers applied) of the selected mesh
# objects, or of every visible one, in world space, turned into the editor's axes.
import array
import collections
import math
import struct

import bpy

from . import model_file
from . import obj_file
from . import palette

MAX_EXPORT_FACES = 1_000_000
IDENTITY = ((1.0, 0.0, 0.0, 0.0), (0.0, 1.0, 0.0, 0.0), (0.0, 0.0, 1.0, 0.0), (0.0, 0.0, 0.0, 1.0))


def material_name(colour):
    return f"colour_{colour:03d}"


def _close(a, b):
    return all(abs(x - y) <= 1e-6 for x, y in zip(a, b))


def colour_material(colour):
    """The material of a colour byte: one made by an earlier import when it still
    shows the palette colour, else a new one."""
    name = material_name(colour)
    rgb = palette.linear_colour(colour)
    old = bpy.data.materials.get(name)
    if old is not None and old.get("zmd_colour") == colour and _close(old.diffuse_color[:3], rgb):
        return old
    material = bpy.data.materials.new(name)
    material["zmd_colour"] = colour
    material.diffuse_color = (*rgb, 1.0)
    material.roughness = 1.0
    material.specular_intensity = 0.0
    material.use_nodes = True
    shader = material.node_tree.nodes.get("Principled BSDF")
    if shader is not None:
        # Flat colour, no highlight. "Specular" is "Specular IOR Level" from
        # Blender 4.0 on.
        for name, value in (("Base Color", (*rgb, 1.0)), ("Roughness", 1.0), ("Specular", 0.0),
                            ("Specular IOR Level", 0.0)):
            socket = shader.inputs.get(name)
            if socket is not None:
                socket.default_value = value
    return material


def build_object(context, model, name):
    """A new mesh object of the model's drawable polygons, linked into the active
    collection, selected and active. Returns it and the warnings."""
    polygons, warnings = model_file.drawable_polygons(model)
    positions = array.array("f")
    slots = {}
    loop_vertices = array.array("i")
    starts = array.array("i")
    sizes = array.array("i")
    used = sorted({model.colours[i] for i in polygons})
    slot_of = {c: k for k, c in enumerate(used)}
    materials = array.array("i")
    for i in polygons:
        starts.append(len(loop_vertices))
        corners = model.corners(i)
        sizes.append(len(corners))
        taken = set()
        for corner in corners:
            key = struct.pack("<3f", *corner)
            vertex = slots.get(key)
            if vertex is None or vertex in taken:
                # A polygon with two corners at one position gets a vertex of its
                # own for the second: a face cannot use one vertex twice.
                vertex = len(positions) // 3
                positions.extend(model_file.editor_to_blender(*corner))
                slots.setdefault(key, vertex)
            taken.add(vertex)
            loop_vertices.append(vertex)
        materials.append(slot_of[model.colours[i]])

    mesh = bpy.data.meshes.new(name)
    mesh.vertices.add(len(positions) // 3)
    mesh.vertices.foreach_set("co", positions)
    mesh.loops.add(len(loop_vertices))
    mesh.loops.foreach_set("vertex_index", loop_vertices)
    mesh.polygons.add(len(starts))
    mesh.polygons.foreach_set("loop_start", starts)
    mesh.polygons.foreach_set("loop_total", sizes)
    mesh.polygons.foreach_set("material_index", materials)
    mesh.polygons.foreach_set("use_smooth", [False] * len(starts))
    for colour in used:
        mesh.materials.append(colour_material(colour))
    mesh.update(calc_edges=True)

    obj = bpy.data.objects.new(name, mesh)
    context.collection.objects.link(obj)
    for other in context.view_layer.objects:
        other.select_set(False)
    obj.select_set(True)
    context.view_layer.objects.active = obj
    return obj, warnings


def _material_colour(material):
    """A material's colour in linear light: the base colour of its Principled
    BSDF (as Blender's own exporters take it), else its viewport colour."""
    if material.use_nodes and material.node_tree is not None:
        for node in material.node_tree.nodes:
            if node.type == 'BSDF_PRINCIPLED':
                socket = node.inputs["Base Color"]
                if not socket.is_linked:
                    return tuple(socket.default_value[:3])
    return tuple(material.diffuse_color[:3])


class Gathered:
    def __init__(self):
        self.parts = []
        self.materials = []  # bpy materials in the order the parts name them
        self.faces = 0
        self.zero_area = 0
        self.non_manifold = 0


def export_objects(context, use_selection):
    """The mesh objects an export takes."""
    objects = context.selected_objects if use_selection else context.view_layer.objects
    return [o for o in objects if o.type == 'MESH' and (use_selection or o.visible_get())]


def _without_area(positions, loops, start, size):
    """True for a face whose area is at most a millionth of the square of its
    longest edge: a face whose corners lie on one line (up to float rounding) or
    on one point, which the editor would not show."""
    nx = ny = nz = 0.0
    longest = 0.0
    for k in range(size):
        a = 3 * loops[start + k]
        b = 3 * loops[start + (k + 1) % size]
        ax, ay, az = positions[a], positions[a + 1], positions[a + 2]
        bx, by, bz = positions[b], positions[b + 1], positions[b + 2]
        nx += (ay - by) * (az + bz)
        ny += (az - bz) * (ax + bx)
        nz += (ax - bx) * (ay + by)
        longest = max(longest, (ax - bx) ** 2 + (ay - by) ** 2 + (az - bz) ** 2)
    return math.sqrt(nx * nx + ny * ny + nz * nz) / 2.0 <= 1e-6 * longest


def _faces_without_area(p, loops, starts, sizes):
    """The faces _without_area finds, triangles (most of a large mesh) by a
    shorter way: twice the area is the length of the cross product of two edges,
    so the test is |cross|^2 <= 4e-12 longest^4."""
    found = []
    for f, (start, size) in enumerate(zip(starts, sizes)):
        if size != 3:
            if _without_area(p, loops, start, size):
                found.append(f)
            continue
        a = 3 * loops[start]
        b = 3 * loops[start + 1]
        c = 3 * loops[start + 2]
        ax, ay, az = p[a], p[a + 1], p[a + 2]
        ux, uy, uz = p[b] - ax, p[b + 1] - ay, p[b + 2] - az
        vx, vy, vz = p[c] - ax, p[c + 1] - ay, p[c + 2] - az
        wx, wy, wz = vx - ux, vy - uy, vz - uz
        cx, cy, cz = uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx
        longest = max(ux * ux + uy * uy + uz * uz, vx * vx + vy * vy + vz * vz, wx * wx + wy * wy + wz * wz)
        if cx * cx + cy * cy + cz * cz <= 4e-12 * longest * longest:
            found.append(f)
    return found


def _editor_positions(local, matrix):
    """The vertices (x, y, z of each, flat) in world space and the editor's axes,
    as Python floats (doubles): transformed once, rounded once by zmdtool."""
    xs, ys, zs = local[0::3], local[1::3], local[2::3]
    if tuple(tuple(row) for row in matrix) == IDENTITY:
        wx, wy, wz = list(xs), list(ys), list(zs)
    else:
        (a, b, c, d), (e, f, g, h), (i, j, k, l) = [tuple(row) for row in matrix[:3]]
        wx = [a * x + b * y + c * z + d for x, y, z in zip(xs, ys, zs)]
        wy = [e * x + f * y + g * z + h for x, y, z in zip(xs, ys, zs)]
        wz = [i * x + j * y + k * z + l for x, y, z in zip(xs, ys, zs)]
    positions = [0.0] * len(local)
    # Blender's (x, y, z) is the editor's (x, -z, y) (model_file.blender_to_editor).
    positions[0::3] = wx
    positions[1::3] = [-v for v in wz]
    positions[2::3] = wy
    return positions


class GatherError(Exception):
    pass


def gather(context, objects):
    """The evaluated meshes of objects, in the editor's axes, checked."""
    # The evaluated mesh of an object in edit mode is the one being edited.
    depsgraph = context.evaluated_depsgraph_get()
    result = Gathered()
    material_index = {}
    for obj in objects:
        evaluated = obj.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        try:
            faces = len(mesh.polygons)
            result.faces += faces
            if result.faces > MAX_EXPORT_FACES:
                raise GatherError(f"the meshes have more than {MAX_EXPORT_FACES:,} faces "
                                  f"({obj.name} alone {faces:,}); the export takes at most {MAX_EXPORT_FACES:,}")
            local = array.array("f", bytes(4 * 3 * len(mesh.vertices)))
            mesh.vertices.foreach_get("co", local)
            loops = array.array("i", bytes(4 * len(mesh.loops)))
            mesh.loops.foreach_get("vertex_index", loops)
            edge_of_loop = array.array("i", bytes(4 * len(mesh.loops)))
            mesh.loops.foreach_get("edge_index", edge_of_loop)
            starts = array.array("i", bytes(4 * faces))
            mesh.polygons.foreach_get("loop_start", starts)
            sizes = array.array("i", bytes(4 * faces))
            mesh.polygons.foreach_get("loop_total", sizes)
            indices = array.array("i", bytes(4 * faces))
            mesh.polygons.foreach_get("material_index", indices)

            determinant = evaluated.matrix_world.to_3x3().determinant()
            positions = _editor_positions(local, evaluated.matrix_world)
            if not all(map(math.isfinite, positions)):
                v = next(i for i, value in enumerate(positions) if not math.isfinite(value)) // 3
                raise GatherError(f"{obj.name}: vertex {v} has a coordinate that is not a finite number "
                                  f"({local[3 * v]!r}, {local[3 * v + 1]!r}, {local[3 * v + 2]!r})")

            # The index of every face's material in result.materials, -1 for none.
            slot_numbers = []
            for slot in evaluated.material_slots:
                material = slot.material
                if material is None:
                    slot_numbers.append(-1)
                    continue
                k = material_index.get(material.name)
                if k is None:
                    k = material_index[material.name] = len(result.materials)
                    result.materials.append(material)
                slot_numbers.append(k)
            count = len(slot_numbers)
            face_materials = array.array("i", [slot_numbers[s] if 0 <= s < count else -1 for s in indices])

            skip = frozenset(_faces_without_area(positions, loops, starts, sizes))
            result.zero_area += len(skip)

            uses = collections.Counter(edge_of_loop)
            result.non_manifold += sum(1 for n in uses.values() if n == 1 or n > 2)

            part = obj_file.MeshPart(obj.name, positions, loops, starts, sizes, face_materials, determinant < 0.0)
            part.skip = skip
            result.parts.append(part)
        finally:
            evaluated.to_mesh_clear()

    return result


def material_colours(materials):
    return [_material_colour(m) for m in materials]
