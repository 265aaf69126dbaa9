# The Blender add-on's export of a 100,000-triangle mesh, end to end: the
# operator as File > Export runs it (evaluated mesh, checks, the OBJ and MTL
# written, zmdtool import simplifying to the budget of 1000, the model file
# renamed into place), and its two halves apart: the add-on's own work and
# zmdtool on the same OBJ.
#
#   blender -b --factory-startup --python bench/blender_export_bench.py -- build/zmdtool [RUNS]
import array
import os
import statistics
import subprocess
import sys
import tempfile
import time

import addon_utils
import bpy

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "blender"))


def sphere_of_triangles():
    """A closed UV sphere of 100,000 triangles (250 rings of 200 segments)."""
    import math
    rings, segments = 251, 200
    co = array.array("f", (0.0, 0.0, 1.0))
    for r in range(1, rings):
        theta = math.pi * r / rings
        for s in range(segments):
            phi = 2 * math.pi * s / segments
            co.extend((math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta)))
    co.extend((0.0, 0.0, -1.0))
    bottom = len(co) // 3 - 1
    loops = array.array("i")

    def ring(r, s):
        return 1 + (r - 1) * segments + s % segments

    for s in range(segments):
        loops.extend((0, ring(1, s), ring(1, s + 1)))
    for r in range(1, rings - 1):
        for s in range(segments):
            a, b, c, d = ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s + 1)
            loops.extend((a, b, c, a, c, d))
    for s in range(segments):
        loops.extend((bottom, ring(rings - 1, s + 1), ring(rings - 1, s)))
    faces = len(loops) // 3
    mesh = bpy.data.meshes.new("sphere")
    mesh.vertices.add(len(co) // 3)
    mesh.vertices.foreach_set("co", co)
    mesh.loops.add(len(loops))
    mesh.loops.foreach_set("vertex_index", loops)
    mesh.polygons.add(faces)
    mesh.polygons.foreach_set("loop_start", array.array("i", range(0, len(loops), 3)))
    mesh.polygons.foreach_set("loop_total", array.array("i", [3]) * faces)
    mesh.update(calc_edges=True)
    obj = bpy.data.objects.new("sphere", mesh)
    bpy.context.collection.objects.link(obj)
    obj.select_set(True)
    bpy.context.view_layer.objects.active = obj
    return obj


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if not argv:
        raise SystemExit("usage: blender -b --factory-startup --python blender_export_bench.py -- ZMDTOOL [RUNS]")
    zmdtool = os.path.abspath(argv[0])
    runs = int(argv[1]) if len(argv) > 1 else 5
    bpy.ops.wm.read_homefile(use_empty=True)
    addon_utils.enable("io_mesh_zmd", default_set=True, handle_error=None)
    import io_mesh_zmd
    from io_mesh_zmd import blender_mesh, obj_file
    bpy.context.preferences.addons["io_mesh_zmd"].preferences.zmdtool_path = zmdtool
    obj = sphere_of_triangles()
    print(f"mesh: {len(obj.data.polygons)} triangles, {len(obj.data.vertices)} vertices")

    folder = tempfile.mkdtemp(prefix="zmd-bench-")
    whole, gathering, tool = [], [], []
    for _ in range(runs):
        start = time.perf_counter()
        bpy.ops.export_mesh.zmd(filepath=os.path.join(folder, "sphere.zmd"), shade=True, back_to_front=True)
        whole.append(time.perf_counter() - start)

        start = time.perf_counter()
        gathered = blender_mesh.gather(bpy.context, [obj])
        names = obj_file.material_names([m.name for m in gathered.materials])
        text = obj_file.obj_text(gathered.parts, names, "sphere.mtl")
        with open(os.path.join(folder, "sphere.obj"), "w") as f:
            f.write(text)
        with open(os.path.join(folder, "sphere.mtl"), "w") as f:
            f.write(obj_file.mtl_text(names, blender_mesh.material_colours(gathered.materials)))
        gathering.append(time.perf_counter() - start)

        start = time.perf_counter()
        subprocess.run([zmdtool, "import", "sphere.obj", "direct.zmd", "--shade", "--order", "back-to-front"],
                       cwd=folder, check=True, capture_output=True)
        tool.append(time.perf_counter() - start)
    size = os.path.getsize(os.path.join(folder, "sphere.zmd"))
    print(f"add-on {os.path.dirname(io_mesh_zmd.__file__)}, {runs} runs, model file {size} bytes")
    for name, times in (("export operator, end to end", whole), ("  the add-on: mesh, checks, OBJ", gathering),
                        ("  zmdtool import of that OBJ", tool)):
        print(f"{name:34s} median {statistics.median(times) * 1000:8.1f} ms  min {min(times) * 1000:8.1f} ms")


main()
