# The add-on used in Blender as a modder uses it: enabled, then File > Import and
# File > Export through their operators, with the built zmdtool behind the export.
#
#   blender -b --factory-startup --python-exit-code 1 --python addon_test.py -- \
#       --source REPO --zmdtool build/zmdtool --facetine build/facetine \
#       --scratch FOLDER [--addon-folder FOLDER | --installed PREFIX] [TEST...]
#
# --addon-folder puts the folder holding io_mesh_zmd on the module path and
# enables the add-on with addon_utils; --installed expects Blender to have found
# and enabled it already (--addons io_mesh_zmd) under PREFIX. TEST names unittest
# classes or methods. Exit status 0 when all pass, 1 otherwise.
import argparse
import array
import ctypes
import json
import math
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

import addon_utils
import bpy

# The add-on is imported from the source tree, which stays as it is.
sys.dont_write_bytecode = True

ARGS = None
LIBC = ctypes.CDLL(None)


def parse_arguments():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    parser = argparse.ArgumentParser(prog="addon_test.py")
    parser.add_argument("--source", required=True)
    parser.add_argument("--zmdtool", required=True)
    parser.add_argument("--facetine", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--addon-folder")
    parser.add_argument("--installed")
    parser.add_argument("tests", nargs="*")
    return parser.parse_args(argv)


# --- the model file, read here on its own ------------------------------------


def read_zmd(path):
    """(corner counts, corners of every polygon in the editor's axes, colours)."""
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<h", data, 0)[0]
    assert len(data) == 2 + 50 * n, f"{path}: {len(data)} bytes for {n} polygons"
    counts = list(data[2:2 + n])
    xs = struct.unpack_from(f"<{4 * n}f", data, 2 + n)
    ys = struct.unpack_from(f"<{4 * n}f", data, 2 + 17 * n)
    zs = struct.unpack_from(f"<{4 * n}f", data, 2 + 33 * n)
    colours = list(data[2 + 49 * n:2 + 50 * n])
    corners = [[(xs[4 * i + k], ys[4 * i + k], zs[4 * i + k]) for k in range(counts[i])] for i in range(n)]
    return counts, corners, colours


def zmd_bytes(polygons):
    """A model file of polygons given as (corners, colour), the fourth slot of a
    triangle 0."""
    n = len(polygons)
    blocks = [[], [], []]
    for corners, _ in polygons:
        for k in range(4):
            for axis in range(3):
                blocks[axis].append(corners[k][axis] if k < len(corners) else 0.0)
    data = struct.pack("<h", n) + bytes(min(len(c), 255) for c, _ in polygons)
    for block in blocks:
        data += struct.pack(f"<{4 * n}f", *block)
    return data + bytes(colour for _, colour in polygons)


def signed_volume(faces):
    """The volume the faces enclose, positive when every face's corners run
    counter-clockwise seen from outside (right-hand rule)."""
    volume = 0.0
    for corners in faces:
        a = corners[0]
        for k in range(1, len(corners) - 1):
            b, c = corners[k], corners[k + 1]
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
                       + a[2] * (b[0] * c[1] - b[1] * c[0]))
    return volume / 6.0


def palette_from_editor():
    """The 256 (r, g, b) 6-bit entries as the editor writes them headless."""
    folder = tempfile.mkdtemp(dir=ARGS.scratch)
    subprocess.run([ARGS.facetine, "--headless", "--script", "-"], input=b"palette palette.bin\n", cwd=folder,
                   check=True, timeout=60)
    with open(os.path.join(folder, "palette.bin"), "rb") as f:
        data = f.read()
    assert len(data) == 768
    return [tuple(data[3 * i:3 * i + 3]) for i in range(256)]


def linear(dac):
    """A 6-bit DAC value as the 8-bit sRGB value of the editor's pictures, then
    as linear light by the sRGB curve."""
    c = (dac * 255 + 31) // 63 / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


# --- Blender as a modder drives it -------------------------------------------


def captured(call):
    """Runs call; returns its result (or the RuntimeError a failed operator
    raises) and the reports Blender printed meanwhile."""
    sys.stdout.flush()
    LIBC.fflush(None)
    saved = os.dup(1)
    with tempfile.TemporaryFile() as f:
        os.dup2(f.fileno(), 1)
        try:
            result = call()
        except RuntimeError as error:
            result = error
        finally:
            LIBC.fflush(None)
            os.dup2(saved, 1)
            os.close(saved)
        f.seek(0)
        return result, f.read().decode(errors="replace")


def import_zmd(path):
    return captured(lambda: bpy.ops.import_mesh.zmd(filepath=path))


def export_zmd(path, **settings):
    return captured(lambda: bpy.ops.export_mesh.zmd(filepath=path, **settings))


def preferences():
    """The add-on's preferences; None when it was enabled for this session only
    (blender --addons), as then Blender keeps none."""
    addon = bpy.context.preferences.addons.get("io_mesh_zmd")
    return addon.preferences if addon is not None else None


def faces_of(obj):
    """Every face's corners in world space, in face order."""
    mesh = obj.data
    m = obj.matrix_world
    return [[tuple(m @ mesh.vertices[v].co) for v in p.vertices] for p in mesh.polygons]


def face_materials(obj):
    return [obj.data.materials[p.material_index].name for p in obj.data.polygons]


def base_colour(material):
    shader = material.node_tree.nodes["Principled BSDF"]
    return tuple(shader.inputs["Base Color"].default_value[:3])


def select_only(*objects):
    bpy.context.view_layer.update()
    for o in bpy.context.view_layer.objects:
        o.select_set(o in objects)
    if objects:
        bpy.context.view_layer.objects.active = objects[0]


def new_material(name, rgb):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (*rgb, 1.0)
    material.diffuse_color = (*rgb, 1.0)
    return material


def monkey():
    bpy.ops.mesh.primitive_monkey_add()
    return bpy.context.active_object


class AddonTest(unittest.TestCase):
    def setUp(self):
        bpy.ops.wm.read_homefile(use_empty=True)
        self.folder = tempfile.mkdtemp(prefix=self.id().split(".")[-1] + "-", dir=ARGS.scratch)
        # The add-on's temporary files go here, so that none may stay behind.
        self.temp = os.path.join(self.folder, "tmp")
        os.mkdir(self.temp)
        self.saved_tempdir = tempfile.tempdir
        tempfile.tempdir = self.temp
        if not ARGS.installed:
            preferences().zmdtool_path = ARGS.zmdtool
            preferences().time_limit = 300.0
        self.sample = os.path.join(ARGS.source, "samples", "VOIDSKIFF.ZMD")

    def tearDown(self):
        tempfile.tempdir = self.saved_tempdir

    def path(self, name):
        return os.path.join(self.folder, name)

    def assertNothingLeft(self, *kept):
        """No temporary file of the add-on anywhere: not in the temporary folder,
        not beside the target."""
        self.assertEqual(os.listdir(self.temp), [])
        self.assertEqual(sorted(n for n in os.listdir(self.folder) if n != "tmp"), sorted(kept))

    def assertError(self, result, *fragments):
        self.assertIsInstance(result, RuntimeError, f"the operator did not fail: {result}")
        for fragment in fragments:
            self.assertIn(fragment, str(result))


class MenuEntries(AddonTest):
    def test_file_import_and_export_name_the_format(self):
        for menu, idname in [(bpy.types.TOPBAR_MT_file_import, "import_mesh.zmd"),
                             (bpy.types.TOPBAR_MT_file_export, "export_mesh.zmd")]:
            drawn = []

            class Layout:
                def operator(self, operator, text=""):
                    drawn.append((operator, text))

            class Menu:
                layout = Layout()

            for draw in menu.draw._draw_funcs:
                if draw.__module__.startswith("io_mesh_zmd"):
                    draw(Menu(), bpy.context)
            self.assertEqual(drawn, [(idname, "FACETINE model (.zmd)")])


class ImportSample(AddonTest):
    def test_one_mesh_of_the_polygons_in_list_order(self):
        counts, corners, colours = read_zmd(self.sample)
        result, reports = import_zmd(self.sample)
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("Info: Imported VOIDSKIFF.ZMD: 97 polygons (87 quadrilaterals, 10 triangles), 47 colours",
                      reports)
        self.assertEqual(len(bpy.data.objects), 1)
        obj = bpy.data.objects[0]
        self.assertEqual(obj.type, 'MESH')
        self.assertIs(bpy.context.view_layer.objects.active, obj)
        self.assertTrue(obj.select_get())
        sizes = [p.loop_total for p in obj.data.polygons]
        self.assertEqual(len(sizes), 97)
        self.assertEqual(sizes.count(4), 87)
        self.assertEqual(sizes, counts)
        self.assertEqual(face_materials(obj), [f"colour_{c:03d}" for c in colours])
        # Corners the editor moves together are one vertex.
        self.assertEqual(len(obj.data.vertices), len({c for face in corners for c in face}))

    def test_one_material_per_colour_byte_in_the_palette_colour(self):
        palette = palette_from_editor()
        _, _, colours = read_zmd(self.sample)
        import_zmd(self.sample)
        materials = bpy.data.objects[0].data.materials
        self.assertEqual(len(set(colours)), 47)
        self.assertEqual(sorted(m.name for m in materials), sorted(f"colour_{c:03d}" for c in set(colours)))
        for material in materials:
            expected = tuple(linear(v) for v in palette[int(material.name[-3:])])
            for got in (base_colour(material), tuple(material.diffuse_color[:3])):
                for g, e in zip(got, expected):
                    self.assertAlmostEqual(g, e, places=6, msg=material.name)

    def test_front_view_shows_what_the_editor_starts_with_upright_and_unmirrored(self):
        _, corners, _ = read_zmd(self.sample)
        import_zmd(self.sample)
        faces = faces_of(bpy.data.objects[0])
        for editor, blender in zip(corners, faces):
            for (x, y, z), (bx, by, bz) in zip(editor, blender):
                # The editor's starting view: X to the right, Y down, depth +Z.
                # Blender's front view: X to the right, Z up, depth +Y.
                self.assertEqual((bx, bz, by), (x, -y, z))
        # A turn keeps the enclosed volume and its sign; a mirror would flip it.
        self.assertNotEqual(signed_volume(corners), 0.0)
        self.assertAlmostEqual(signed_volume(faces), signed_volume(corners), delta=1e-6 * abs(signed_volume(corners)))

    def test_placed_where_a_gltf_reader_puts_zmdtool_s_gltf_export(self):
        # zmdtool exports glTF in glTF's axes (+Y up); every glTF reader turns
        # them into Blender's as (x, y, z) -> (x, -z, y).
        folder = tempfile.mkdtemp(dir=ARGS.scratch)
        subprocess.run([ARGS.zmdtool, "export", self.sample, "ship.glb"], cwd=folder, check=True, timeout=60,
                       capture_output=True)
        with open(os.path.join(folder, "ship.glb"), "rb") as f:
            data = f.read()
        length = struct.unpack_from("<I", data, 12)[0]
        gltf = json.loads(data[20:20 + length])
        boxes = [gltf["accessors"][p["attributes"]["POSITION"]] for m in gltf["meshes"] for p in m["primitives"]]
        low = [min(b["min"][a] for b in boxes) for a in range(3)]
        high = [max(b["max"][a] for b in boxes) for a in range(3)]
        expected = [(low[0], high[0]), (-high[2], -low[2]), (low[1], high[1])]
        import_zmd(self.sample)
        corners = [c for face in faces_of(bpy.data.objects[0]) for c in face]
        self.assertEqual([(min(c[a] for c in corners), max(c[a] for c in corners)) for a in range(3)], expected)

    def test_a_second_import_reuses_the_colour_materials(self):
        import_zmd(self.sample)
        import_zmd(self.sample)
        self.assertEqual(len(bpy.data.objects), 2)
        self.assertEqual(len(bpy.data.materials), 47)


class ImportBadFiles(AddonTest):
    def test_files_the_editor_would_not_load_whole_are_refused(self):
        triangle = zmd_bytes([([(0, 0, 0), (10, 0, 0), (0, 10, 0)], 32)])
        cases = [
            ("empty.zmd", b"", "short: 0 bytes, not even the 2-byte count"),
            ("one.zmd", b"\x01", "short: 1 byte, not even the 2-byte count"),
            ("negative.zmd", b"\xff\xff" + bytes(50), "count out of range: the count field holds -1, the format "
             "allows 0 to 1000; the file has 52 bytes"),
            ("many.zmd", struct.pack("<h", 1001) + bytes(100), "count out of range: the count field holds 1001"),
            ("short.zmd", triangle[:-1], "short: 51 bytes where a count of 1 needs 52; the file ends in the "
             "colour block at polygon 0: the rest of colour is missing"),
            ("shorter.zmd", triangle[:20], "short: 20 bytes where a count of 1 needs 52; the file ends in the "
             "coordY block at slot 0: the rest of coordY, coordZ and colour are missing"),
        ]
        for name, data, message in cases:
            with self.subTest(name):
                with open(self.path(name), "wb") as f:
                    f.write(data)
                result, _ = import_zmd(self.path(name))
                self.assertError(result, f"Cannot import {name}: {message}")
                self.assertEqual(len(bpy.data.objects), 0)
                self.assertEqual(len(bpy.data.meshes), 0)

    def test_what_is_no_file_is_refused(self):
        os.mkfifo(self.path("fifo.zmd"))
        os.mkdir(self.path("folder.zmd"))
        for name, message in [("missing.zmd", "No such file or directory"), ("folder.zmd", "not a regular file"),
                              ("fifo.zmd", "not a regular file")]:
            with self.subTest(name):
                result, _ = import_zmd(self.path(name))
                self.assertError(result, f"Cannot import {name}: cannot read {self.path(name)}: {message}")
        self.assertEqual(len(bpy.data.objects), 0)

    def test_a_long_file_loads_as_the_editor_loads_it_with_a_warning(self):
        data = zmd_bytes([([(0, 0, 0), (10, 0, 0), (0, 10, 0)], 32)]) + b"tail"
        with open(self.path("long.zmd"), "wb") as f:
            f.write(data)
        result, reports = import_zmd(self.path("long.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("Warning: long.zmd: long: 4 bytes after the 52 that a count of 1 needs; the editor ignores "
                      "them", reports)
        self.assertEqual(len(bpy.data.objects[0].data.polygons), 1)

    def test_an_empty_model_is_an_empty_mesh(self):
        with open(self.path("empty.zmd"), "wb") as f:
            f.write(b"\x00\x00")
        result, reports = import_zmd(self.path("empty.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("Info: Imported empty.zmd: 0 polygons (0 quadrilaterals, 0 triangles), 0 colours", reports)
        self.assertEqual(len(bpy.data.objects[0].data.vertices), 0)

    def test_polygons_the_editor_does_not_draw_are_left_out_with_a_warning(self):
        square = [(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)]
        polygons = [(square[:3], 10), (square[:2], 20), (square, 30), (square + [(5, 5, 5)], 40),
                    ([(0, 0, 0), (math.nan, 0, 0), (0, 1, 0)], 50), ([], 60), (square, 70)]
        data = bytearray(zmd_bytes([(c[:4], colour) for c, colour in polygons]))
        data[2 + 3] = 5  # polygon 3 announces five corners
        with open(self.path("odd.zmd"), "wb") as f:
            f.write(bytes(data))
        result, reports = import_zmd(self.path("odd.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("Warning: odd.zmd: 3 polygons with a corner count other than 3 or 4 left out (the editor "
                      "does not draw them): 1 3 5", reports)
        self.assertIn("Warning: odd.zmd: 1 polygon with a coordinate that is not finite left out: 4", reports)
        obj = bpy.data.objects[0]
        self.assertEqual([p.loop_total for p in obj.data.polygons], [3, 4, 4])
        self.assertEqual(face_materials(obj), ["colour_010", "colour_030", "colour_070"])

    def test_a_polygon_with_two_corners_at_one_place_stays_one_face(self):
        polygons = [([(0, 0, 0), (10, 0, 0), (10, 0, 0), (0, 10, 0)], 5)]
        with open(self.path("pinched.zmd"), "wb") as f:
            f.write(zmd_bytes(polygons))
        result, _ = import_zmd(self.path("pinched.zmd"))
        self.assertEqual(result, {'FINISHED'})
        mesh = bpy.data.objects[0].data
        self.assertEqual([p.loop_total for p in mesh.polygons], [4])
        self.assertEqual(len(set(mesh.polygons[0].vertices)), 4)
        self.assertEqual(faces_of(bpy.data.objects[0]), [[(0, 0, 0), (10, 0, 0), (10, 0, 0), (0, 0, -10)]])


class ExportThroughZmdtool(AddonTest):
    def test_the_monkey_goes_to_the_editor_facing_its_starting_view_and_comes_back(self):
        suzanne = monkey()
        original = faces_of(suzanne)
        result, reports = export_zmd(self.path("monkey.zmd"))
        self.assertEqual(result, {'FINISHED'})
        info = [line for line in reports.splitlines() if line.startswith("Info: Exported monkey.zmd: ")]
        self.assertEqual(len(info), 1, reports)
        self.assertIn("468 quadrilaterals, 32 triangles", info[0])
        self.assertIn("monkey.zmd: 500 polygons, 25002 bytes", info[0])
        self.assertIn("Warning: the mesh: 500 faces have no colour; they get colour 32", reports)
        self.assertNothingLeft("monkey.zmd")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("monkey.zmd")).st_mode), 0o666 & ~current_umask())

        counts, corners, colours = read_zmd(self.path("monkey.zmd"))
        self.assertEqual((len(counts), counts.count(4)), (500, 468))
        self.assertEqual(set(colours), {32})
        # The face (Blender's front, -Y) is nearest the editor's starting eye (at
        # -Z), the top of the head (Blender +Z) up on its screen (-Y).
        flat = [c for face in corners for c in face]
        nose = min(flat, key=lambda c: c[2])
        top = min(flat, key=lambda c: c[1])
        source = [c for face in original for c in face]
        self.assertEqual(nose[2], min(c[1] for c in source))
        self.assertEqual(top[1], -max(c[2] for c in source))
        self.assertGreater(signed_volume(corners), 0.0)

        select_only()
        result, _ = import_zmd(self.path("monkey.zmd"))
        self.assertEqual(result, {'FINISHED'})
        back = bpy.context.active_object
        self.assertEqual(face_materials(back), ["colour_032"] * 500)
        # Every corner where it was, every face in its order with its corners in
        # order: the same front, the same up, the same outside.
        self.assertEqual(faces_of(back), original)
        self.assertEqual([p.loop_total for p in back.data.polygons], [p.loop_total for p in suzanne.data.polygons])

    def test_a_marked_ship_lands_upright_and_facing_the_camera_as_through_blender_s_own_obj(self):
        # A body with marks on its top (+Z), its right side (-X: it faces -Y, so its
        # right is on the front view's left) and its front (-Y).
        bpy.ops.mesh.primitive_cube_add(size=2.0)
        for where in [(0, 0, 2), (-2, 0, 0), (0, -2, 0)]:
            bpy.ops.mesh.primitive_cube_add(size=0.5, location=where)
        bpy.ops.object.select_all(action='SELECT')
        bpy.context.view_layer.objects.active = bpy.context.selected_objects[0]
        bpy.ops.object.join()
        result, _ = export_zmd(self.path("addon.zmd"))
        self.assertEqual(result, {'FINISHED'})
        _, corners, _ = read_zmd(self.path("addon.zmd"))
        flat = [c for face in corners for c in face]
        # In the editor: the top towards -Y, the right towards -X, the front towards
        # -Z (nearest the starting eye), each mark 2.25 from the centre; a turn, so
        # the faces stay wound outward.
        self.assertEqual([min(c[a] for c in flat) for a in range(3)], [-2.25, -2.25, -2.25])
        self.assertEqual([max(c[a] for c in flat) for a in range(3)], [1.0, 1.0, 1.0])
        self.assertGreater(signed_volume(corners), 0.0)
        # Blender's own OBJ exporter, with its default axes, and zmdtool import with
        # no axis option give the same model file (every coordinate here has few
        # enough digits for the exporter's six decimals).
        result = bpy.ops.wm.obj_export(filepath=self.path("blender.obj"))
        self.assertEqual(result, {'FINISHED'})
        done = subprocess.run([ARGS.zmdtool, "import", "blender.obj", "blender.zmd", "--scale", "1"],
                              cwd=self.folder, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("blender.zmd"), "rb") as f, open(self.path("addon.zmd"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_blender_to_the_editor_and_back(self):
        suzanne = monkey()
        original = faces_of(suzanne)
        result, _ = export_zmd(self.path("monkey.zmd"))
        self.assertEqual(result, {'FINISHED'})
        # In the editor: t splits every quadrilateral in two, Shift+Enter saves.
        edit = subprocess.run([ARGS.facetine, "--headless", "--script", "-", "monkey.zmd"], cwd=self.folder,
                              input=b"frame\nkey t\nframe\nkey Shift+Enter\nframe\n", capture_output=True,
                              timeout=60)
        self.assertEqual(edit.returncode, 0, edit.stderr)
        select_only()
        result, _ = import_zmd(self.path("monkey.zmd"))
        self.assertEqual(result, {'FINISHED'})
        back = bpy.context.active_object
        self.assertEqual([p.loop_total for p in back.data.polygons], [3] * (500 + 468))
        self.assertEqual(face_materials(back), ["colour_032"] * 968)
        # Every corner is one of the monkey's, where it was.
        corners = {c for face in original for c in face}
        self.assertTrue(all(c in corners for face in faces_of(back) for c in face))
        self.assertEqual(len({c for face in faces_of(back) for c in face}), len(corners))

    def test_two_materials_keep_their_faces_and_colours(self):
        bpy.ops.mesh.primitive_cube_add(size=20)
        cube = bpy.context.active_object
        cube.data.materials.append(new_material("Hull", (1.0, 0.0, 0.0)))
        cube.data.materials.append(new_material("Canopy #2 glass", (1.0, 1.0, 0.0)))
        for p in cube.data.polygons:
            p.material_index = 1 if p.index in (1, 4) else 0
        original = faces_of(cube)
        result, _ = export_zmd(self.path("box.zmd"))
        self.assertEqual(result, {'FINISHED'})
        _, _, colours = read_zmd(self.path("box.zmd"))
        # Full red and full yellow: the last shades of the red and yellow ramps.
        self.assertEqual(colours, [191 if i in (1, 4) else 127 for i in range(6)])
        select_only()
        import_zmd(self.path("box.zmd"))
        back = bpy.context.active_object
        self.assertEqual(faces_of(back), original)
        self.assertEqual(face_materials(back), [f"colour_{c}" for c in colours])

    def test_transforms_and_modifiers_are_applied_and_a_mirror_keeps_the_outside(self):
        bpy.ops.mesh.primitive_cube_add(size=2)
        cube = bpy.context.active_object
        cube.location = (5.0, 0.0, 0.0)
        cube.scale = (-3.0, 2.0, 1.0)
        cube.modifiers.new("subdivided", 'SUBSURF').levels = 1
        result, _ = export_zmd(self.path("cube.zmd"))
        self.assertEqual(result, {'FINISHED'})
        counts, corners, _ = read_zmd(self.path("cube.zmd"))
        self.assertEqual(counts, [4] * 24)
        flat = [c for face in corners for c in face]
        low = [min(c[a] for c in flat) for a in range(3)]
        high = [max(c[a] for c in flat) for a in range(3)]
        # Blender's X, Y, Z are the editor's x, z, -y: the cube stretched three
        # times along x and twice along z, moved 5 along x.
        half = [(h - l) / 2 for l, h in zip(low, high)]
        self.assertAlmostEqual((low[0] + high[0]) / 2, 5.0, places=5)
        self.assertAlmostEqual(half[0], 3 * half[1], places=5)
        self.assertAlmostEqual(half[2], 2 * half[1], places=5)
        self.assertGreater(signed_volume(corners), 0.0)

    def test_selected_meshes_or_every_visible_one(self):
        first = monkey()
        bpy.ops.mesh.primitive_cube_add(size=2, location=(5.0, 0.0, 0.0))
        cube = bpy.context.active_object
        bpy.ops.mesh.primitive_plane_add(size=2, location=(-5.0, 0.0, 0.0))
        hidden = bpy.context.active_object
        hidden.hide_set(True)
        cases = [
            ("the cube selected", (cube,), {}, 6),
            ("monkey and cube selected", (first, cube), {}, 506),
            ("every visible mesh", (), {"use_selection": False}, 506),
        ]
        for name, selected, settings, faces in cases:
            with self.subTest(name):
                select_only(*selected)
                counts, _, _ = read_zmd(export_and_path(self, "out.zmd", **settings))
                self.assertEqual(len(counts), faces)

    def test_a_mesh_in_edit_mode_goes_as_it_is_being_edited(self):
        import bmesh
        bpy.ops.mesh.primitive_cube_add(size=2)
        bpy.ops.object.mode_set(mode='EDIT')
        edited = bmesh.from_edit_mesh(bpy.context.active_object.data)
        edited.verts.ensure_lookup_table()
        edited.verts[0].co = (-4.0, -4.0, -4.0)
        bmesh.update_edit_mesh(bpy.context.active_object.data)
        result, _ = export_zmd(self.path("edited.zmd"))
        self.assertEqual(result, {'FINISHED'})
        _, corners, _ = read_zmd(self.path("edited.zmd"))
        self.assertIn((-4.0, 4.0, -4.0), [c for face in corners for c in face])

    def test_panel_settings_reach_zmdtool(self):
        monkey()
        result, reports = export_zmd(self.path("fitted.zmd"), size_mode='FIT', fit=120.0)
        self.assertEqual(result, {'FINISHED'})
        _, corners, _ = read_zmd(self.path("fitted.zmd"))
        flat = [c for face in corners for c in face]
        extents = [max(c[a] for c in flat) - min(c[a] for c in flat) for a in range(3)]
        self.assertAlmostEqual(max(extents), 120.0, places=3)
        for a in range(3):
            self.assertAlmostEqual(max(c[a] for c in flat) + min(c[a] for c in flat), 0.0, places=3)

        _, kept, _ = read_zmd(export_and_path(self, "kept.zmd"))
        _, scaled, _ = read_zmd(export_and_path(self, "scaled.zmd", size_mode='SCALE', scale=10.0))
        for k, s in zip((c for face in kept for c in face), (c for face in scaled for c in face)):
            for a in range(3):
                self.assertAlmostEqual(s[a], 10.0 * k[a], delta=1e-5 * max(1.0, abs(s[a])))

        result, reports = export_zmd(self.path("small.zmd"), budget=100, shade=True)
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("budget 100: ", reports)
        counts, corners, colours = read_zmd(self.path("small.zmd"))
        self.assertLessEqual(len(counts), 100)
        # Shading gives the default colour 32 darker shades of its ramp where the
        # light falls aslant.
        self.assertGreater(len(set(colours)), 1)
        self.assertTrue(all(0 <= c < 64 for c in colours))
        # Ordered for the editor's starting view: the same polygons, in another order.
        _, ordered, ordered_colours = read_zmd(export_and_path(self, "ordered.zmd", budget=100, shade=True,
                                                               back_to_front=True))
        polygons = list(zip(map(tuple, corners), colours))
        reordered = list(zip(map(tuple, ordered), ordered_colours))
        self.assertEqual(sorted(reordered), sorted(polygons))
        self.assertNotEqual(reordered, polygons)

    def test_a_failed_export_keeps_the_file_that_was_there(self):
        monkey()
        with open(self.path("ship.zmd"), "wb") as f:
            f.write(b"\x00\x00")
        os.chmod(self.path("ship.zmd"), 0o640)
        preferences().zmdtool_path = self.path("nowhere/zmdtool")
        result, _ = export_zmd(self.path("ship.zmd"))
        self.assertError(result, "ship.zmd not written: zmdtool not found at")
        with open(self.path("ship.zmd"), "rb") as f:
            self.assertEqual(f.read(), b"\x00\x00")
        preferences().zmdtool_path = ARGS.zmdtool
        result, _ = export_zmd(self.path("ship.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertEqual(os.path.getsize(self.path("ship.zmd")), 25002)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("ship.zmd")).st_mode), 0o640)
        self.assertNothingLeft("ship.zmd")

    def test_a_link_stays_a_link(self):
        monkey()
        os.mkdir(self.path("models"))
        with open(self.path("models/real.zmd"), "wb") as f:
            f.write(b"\x00\x00")
        os.symlink("models/real.zmd", self.path("link.zmd"))
        result, _ = export_zmd(self.path("link.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertTrue(os.path.islink(self.path("link.zmd")))
        self.assertEqual(os.path.getsize(self.path("models/real.zmd")), 25002)
        self.assertEqual(os.listdir(self.path("models")), ["real.zmd"])


def export_and_path(test, name, **settings):
    """Exports the selection to name in the test's folder; the path written."""
    result, reports = export_zmd(test.path(name), **settings)
    test.assertEqual(result, {'FINISHED'}, reports)
    return test.path(name)


def current_umask():
    mask = os.umask(0o22)
    os.umask(mask)
    return mask


def strip_of_triangles(count):
    """A mesh object of count triangles in one strip."""
    mesh = bpy.data.meshes.new("strip")
    vertices = count + 2
    co = array.array("f")
    for i in range(vertices):
        co.extend((float(i // 2), float(i % 2), 0.0))
    mesh.vertices.add(vertices)
    mesh.vertices.foreach_set("co", co)
    loops = array.array("i")
    for t in range(count):
        loops.extend((t, t + 1, t + 2) if t % 2 == 0 else (t + 1, t, t + 2))
    mesh.loops.add(len(loops))
    mesh.loops.foreach_set("vertex_index", loops)
    mesh.polygons.add(count)
    mesh.polygons.foreach_set("loop_start", array.array("i", range(0, 3 * count, 3)))
    mesh.polygons.foreach_set("loop_total", array.array("i", [3]) * count)
    mesh.update(calc_edges=True)
    obj = bpy.data.objects.new("strip", mesh)
    bpy.context.collection.objects.link(obj)
    return obj


class ExportBadInput(AddonTest):
    def test_nothing_to_export(self):
        bpy.ops.object.empty_add()
        cases = [
            ("nothing selected", lambda: select_only(), {}, "no mesh selected"),
            ("an empty selected", lambda: select_only(bpy.context.view_layer.objects[0]), {}, "no mesh selected"),
            ("no mesh in the scene", lambda: None, {"use_selection": False}, "the scene has no visible mesh"),
        ]
        for name, prepare, settings, message in cases:
            with self.subTest(name):
                prepare()
                result, _ = export_zmd(self.path("out.zmd"), **settings)
                self.assertError(result, f"out.zmd not written: {message}")
                self.assertNothingLeft()

    def test_too_many_faces(self):
        select_only(strip_of_triangles(1_000_001))
        result, _ = export_zmd(self.path("out.zmd"))
        self.assertError(result, "out.zmd not written: the meshes have more than 1,000,000 faces")
        self.assertNothingLeft()

    def test_a_coordinate_that_is_no_number(self):
        obj = monkey()
        obj.data.vertices[7].co.x = math.nan
        result, _ = export_zmd(self.path("out.zmd"))
        self.assertError(result, "out.zmd not written: Suzanne: vertex 7 has a coordinate that is not a finite "
                         "number")
        self.assertNothingLeft()

    def test_faces_without_area_are_left_out_and_open_edges_named(self):
        bpy.ops.mesh.primitive_plane_add(size=10)
        plane = bpy.context.active_object
        mesh = plane.data
        mesh.vertices.add(3)
        mesh.vertices[4].co = (20.0, 0.0, 0.0)
        mesh.vertices[5].co = (21.0, 0.0, 0.0)
        mesh.vertices[6].co = (22.0, 0.0, 0.0)
        mesh.loops.add(3)
        for k, v in enumerate((4, 5, 6)):
            mesh.loops[4 + k].vertex_index = v
        mesh.polygons.add(1)
        mesh.polygons[1].loop_start = 4
        mesh.polygons[1].loop_total = 3
        mesh.update(calc_edges=True)
        result, reports = export_zmd(self.path("out.zmd"), shade=True)
        self.assertEqual(result, {'FINISHED'})
        self.assertIn("Warning: 1 faces without area left out", reports)
        self.assertIn("Warning: 7 edges are not manifold (open, or shared by more than two faces); shading may "
                      "light some faces from the wrong side", reports)
        self.assertEqual(read_zmd(self.path("out.zmd"))[0], [4])

    def test_only_faces_without_area(self):
        obj = strip_of_triangles(4)
        for v in obj.data.vertices:
            v.co.y = 0.0
        select_only(obj)
        result, _ = export_zmd(self.path("out.zmd"))
        self.assertError(result, "out.zmd not written: the meshes have no faces with area")
        self.assertNothingLeft()

    def test_zmdtool_missing_failing_or_stuck(self):
        obj = monkey()
        os.mkdir(self.path("bin"))
        stuck = self.path("bin/stuck")
        with open(stuck, "w") as f:
            f.write("#!/bin/sh\nexec sleep 30\n")
        os.chmod(stuck, 0o755)
        plain = self.path("bin/plain")
        with open(plain, "w") as f:
            f.write("not a program\n")
        saved_path = os.environ.get("PATH", "")
        cases = [
            ("set but not there", self.path("bin/zmdtool"), "", {},
             f"zmdtool not found at {self.path('bin/zmdtool')}, the path set in the add-on's preferences"),
            ("set but not executable", plain, "", {},
             f"zmdtool at {plain} (set in the add-on's preferences) is not executable"),
            ("not on PATH", "", self.path("bin"), {}, "zmdtool not found on PATH; install it or set its path in "
             "the add-on's preferences"),
            ("stuck", stuck, "", {}, "zmdtool did not finish within 0.5 s and was stopped; nothing written"),
            ("failing", ARGS.zmdtool, "", {"size_mode": 'SCALE', "scale": 1e6},
             ("zmdtool: the mesh: vertex ", " lies beyond the float range after scaling; nothing written")),
        ]
        # A monkey 10^37 units across, scaled by a million, lies beyond float32.
        obj.scale = (1e37, 1e37, 1e37)
        try:
            for name, program, path, settings, message in cases:
                with self.subTest(name):
                    preferences().zmdtool_path = program
                    # Only the program that never finishes meets the time limit.
                    preferences().time_limit = 0.5 if program == stuck else 300.0
                    os.environ["PATH"] = path or saved_path
                    result, _ = export_zmd(self.path("out.zmd"), **settings)
                    first, *more = (message,) if isinstance(message, str) else message
                    self.assertError(result, "out.zmd not written: " + first, *more)
                    self.assertNothingLeft("bin")
        finally:
            os.environ["PATH"] = saved_path

    def test_a_target_in_no_folder(self):
        monkey()
        result, _ = export_zmd(self.path("no folder/out.zmd"))
        self.assertError(result, "out.zmd not written: cannot write", "does not exist")
        os.mkdir(self.path("taken.zmd"))
        result, _ = export_zmd(self.path("taken.zmd"))
        self.assertError(result, "taken.zmd not written: cannot write", "it is a folder")
        self.assertNothingLeft("taken.zmd")


class SampleRoundTrip(AddonTest):
    def test_import_then_export_gives_the_sample_byte_for_byte(self):
        import_zmd(self.sample)
        result, _ = export_zmd(self.path("VOIDSKIFF.ZMD"))
        self.assertEqual(result, {'FINISHED'})
        with open(self.path("VOIDSKIFF.ZMD"), "rb") as f:
            written = f.read()
        with open(self.sample, "rb") as f:
            sample = f.read()
        # Count, corner counts, every coordinate slot (a triangle's fourth is 0 in
        # both) and every colour byte.
        self.assertEqual(len(written), len(sample))
        self.assertEqual(written[:2 + 49 * 97], sample[:2 + 49 * 97])
        self.assertEqual(list(written[2 + 49 * 97:]), list(sample[2 + 49 * 97:]))

    def test_palette_colours_come_back_as_the_same_colour_bytes(self):
        # The materials an import gives, on a model of a modder's making: a green,
        # one of the four blacks, a red, two blues and a yellow.
        bpy.ops.mesh.primitive_cube_add(size=20)
        cube = bpy.context.active_object
        wanted = [32, 0, 72, 200, 160, 255]
        palette = palette_from_editor()
        for c in wanted:
            cube.data.materials.append(new_material(f"colour_{c:03d}", tuple(linear(v) for v in palette[c])))
        for p in cube.data.polygons:
            p.material_index = p.index
        result, _ = export_zmd(self.path("palette.zmd"))
        self.assertEqual(result, {'FINISHED'})
        self.assertEqual(read_zmd(self.path("palette.zmd"))[2], wanted)


class Installed(AddonTest):
    """The add-on as installed under a prefix, found and enabled by Blender."""

    def test_blender_finds_it_and_its_zmdtool_under_the_prefix(self):
        import io_mesh_zmd
        prefix = os.path.realpath(ARGS.installed)
        self.assertEqual(os.path.realpath(io_mesh_zmd.__file__),
                         os.path.join(prefix, "share/blender/scripts/addons/io_mesh_zmd/__init__.py"))
        # Where the Debian package puts it (prefix /usr) is where this Blender
        # looks for the add-ons of the system.
        self.assertIn("/usr/share/blender/scripts/addons", addon_utils.paths())
        # Enabled by --addons, in File > Import and Export.
        self.assertTrue(hasattr(bpy.types, "IMPORT_MESH_OT_zmd"))
        self.assertTrue(hasattr(bpy.types, "EXPORT_MESH_OT_zmd"))
        sample = os.path.join(prefix, "share/quorin-tools/VOIDSKIFF.ZMD")
        result, _ = import_zmd(sample)
        self.assertEqual(result, {'FINISHED'})
        self.assertEqual(len(bpy.data.objects[0].data.polygons), 97)
        saved_path = os.environ.get("PATH", "")
        os.environ["PATH"] = self.temp
        try:
            result, reports = export_zmd(self.path("back.zmd"))
        finally:
            os.environ["PATH"] = saved_path
        self.assertEqual(result, {'FINISHED'}, reports)
        self.assertEqual(os.path.getsize(self.path("back.zmd")), 4852)


def main():
    global ARGS
    ARGS = parse_arguments()
    # Fresh for every run, kept afterwards to look at.
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    os.makedirs(ARGS.scratch)
    if ARGS.installed:
        names = ARGS.tests or ["Installed"]
    else:
        sys.path.insert(0, os.path.abspath(ARGS.addon_folder))
        addon_utils.enable("io_mesh_zmd", default_set=True, handle_error=None)
        names = ARGS.tests or [c for c in ("MenuEntries", "ImportSample", "ImportBadFiles", "ExportThroughZmdtool",
                                           "ExportBadInput", "SampleRoundTrip")]
    suite = unittest.defaultTestLoader.loadTestsFromNames(names, sys.modules[__name__])
    result = unittest.TextTestRunner(stream=sys.stderr, verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


main()
