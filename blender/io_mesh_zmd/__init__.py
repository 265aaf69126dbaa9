# The FACETINE model format in Blender: File > Import and File > Export >
# "FACETINE model (.zmd)".
#
# Import (import_mesh.zmd) reads the model file itself into one mesh object.
# Export (export_mesh.zmd) hands the selected meshes to zmdtool import, which
# fits them to the editor (budget, size, shading, drawing order); zmdtool is the
# one set in the add-on's preferences, else the one installed beside the add-on,
# else the first on PATH.
import os

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ExportHelper, ImportHelper

from . import blender_mesh
from . import model_file
from . import zmdtool_run

bl_info = {
    "name": "FACETINE model format",
    "author": "Quorin tools developers",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "File > Import-Export",
    "description": "Import and export FACETINE's flat-coloured polygon models (.zmd)",
    "category": "Import-Export",
}

ADDON_FOLDER = os.path.dirname(os.path.abspath(__file__))


def _has_model_extension(path):
    return path.lower().endswith(".zmd")


# Blender's properties are class annotations. They are defined outside the
# classes, so that pyflakes does not read the texts in them as names.
_PREFERENCE_ZMDTOOL_PATH = StringProperty(
    name="zmdtool",
    description="The zmdtool program the export runs; empty: the one installed with the add-on, else "
    "the first on PATH",
    subtype='FILE_PATH',
    default="",
)
_PREFERENCE_TIME_LIMIT = FloatProperty(
    name="Time limit (s)",
    description="How long zmdtool may take before the export stops it",
    default=300.0,
    min=0.1,
    max=3600.0,
)


class ZmdPreferences(bpy.types.AddonPreferences):
    bl_idname = __package__

    zmdtool_path: _PREFERENCE_ZMDTOOL_PATH
    time_limit: _PREFERENCE_TIME_LIMIT

    def draw(self, _context):
        self.layout.prop(self, "zmdtool_path")
        self.layout.prop(self, "time_limit")


def _preferences(context):
    addon = context.preferences.addons.get(__package__)
    return addon.preferences if addon is not None else None


_FILTER_GLOB = StringProperty(default="*.zmd;*.ZMD", options={'HIDDEN'})


class ImportZmd(bpy.types.Operator, ImportHelper):
    """Import a FACETINE model file"""

    bl_idname = "import_mesh.zmd"
    bl_label = "Import FACETINE model"
    bl_options = {'REGISTER', 'UNDO'}

    filename_ext = ".zmd"
    filter_glob: _FILTER_GLOB

    def execute(self, context):
        path = bpy.path.abspath(self.filepath)
        try:
            model, warnings = model_file.read_model(path)
        except model_file.ModelFileError as error:
            self.report({'ERROR'}, f"Cannot import {os.path.basename(path)}: {error}")
            return {'CANCELLED'}
        name = os.path.splitext(os.path.basename(path))[0] or "model"
        obj, more = blender_mesh.build_object(context, model, name)
        for warning in warnings + more:
            self.report({'WARNING'}, f"{os.path.basename(path)}: {warning}")
        mesh = obj.data
        quads = sum(1 for p in mesh.polygons if p.loop_total == 4)
        self.report({'INFO'}, f"Imported {os.path.basename(path)}: {len(mesh.polygons)} polygons "
                    f"({quads} quadrilaterals, {len(mesh.polygons) - quads} triangles), "
                    f"{len(mesh.materials)} colours")
        return {'FINISHED'}


# The export panel's settings.
_EXPORT_USE_SELECTION = BoolProperty(
    name="Selected only",
    description="Export the selected meshes; off: every visible mesh",
    default=True,
)
_EXPORT_BUDGET = IntProperty(
    name="Polygon budget",
    description="At most this many polygons; a mesh of more faces is simplified to fit (the editor "
    "holds 1000)",
    default=1000,
    min=1,
    max=1000,
)
_EXPORT_SIZE_MODE = EnumProperty(
    name="Size",
    description="How the model's size is set",
    items=(
        ('KEEP', "As modelled", "Blender units become the editor's units unchanged"),
        ('SCALE', "Scale", "Multiply every coordinate by the scale"),
        ('FIT', "Fit", "Centre the model and make its largest extent the size"),
    ),
    default='KEEP',
)
_EXPORT_SCALE = FloatProperty(
    name="Scale",
    description="Factor for every coordinate",
    default=1.0,
    min=1e-6,
    max=1e6,
    soft_max=1000.0,
)
_EXPORT_FIT = FloatProperty(
    name="Fit size",
    description="Largest extent of the model in the editor's units; 220 fills the editor's starting view "
    "about as the sample ship does",
    default=220.0,
    min=1e-3,
    max=1e6,
    soft_max=1000.0,
)
_EXPORT_SHADE = BoolProperty(
    name="Shade",
    description="Bake flat lighting into each polygon's shade within its colour ramp",
    default=False,
)
_EXPORT_BACK_TO_FRONT = BoolProperty(
    name="Order back to front",
    description="Sort the polygons from the farthest to the nearest for the editor's starting view (the "
    "editor draws in list order, without a depth test)",
    default=False,
)


class ExportZmd(bpy.types.Operator, ExportHelper):
    """Export the selected meshes as a FACETINE model file, through zmdtool"""

    bl_idname = "export_mesh.zmd"
    bl_label = "Export FACETINE model"

    filename_ext = ".zmd"
    filter_glob: _FILTER_GLOB
    # The file browser keeps ".ZMD" as the editor writes it; check() adds ".zmd"
    # only to a name without either.
    check_extension = None

    use_selection: _EXPORT_USE_SELECTION
    budget: _EXPORT_BUDGET
    size_mode: _EXPORT_SIZE_MODE
    scale: _EXPORT_SCALE
    fit: _EXPORT_FIT
    shade: _EXPORT_SHADE
    back_to_front: _EXPORT_BACK_TO_FRONT

    def check(self, _context):
        if os.path.basename(self.filepath) and not _has_model_extension(self.filepath):
            self.filepath = bpy.path.ensure_ext(self.filepath, self.filename_ext)
            return True
        return False

    def draw(self, _context):
        layout = self.layout
        layout.use_property_split = True
        layout.prop(self, "use_selection")
        layout.prop(self, "budget")
        layout.prop(self, "size_mode")
        if self.size_mode == 'SCALE':
            layout.prop(self, "scale")
        elif self.size_mode == 'FIT':
            layout.prop(self, "fit")
        layout.prop(self, "shade")
        layout.prop(self, "back_to_front")

    def execute(self, context):
        target = bpy.path.abspath(self.filepath)
        name = os.path.basename(target)
        try:
            message, warnings = self._export(context, target)
        except (zmdtool_run.ExportError, blender_mesh.GatherError) as error:
            self.report({'ERROR'}, f"{name} not written: {error}")
            return {'CANCELLED'}
        for warning in warnings:
            self.report({'WARNING'}, warning)
        self.report({'INFO'}, message)
        return {'FINISHED'}

    def _export(self, context, target):
        if not os.path.basename(target):
            raise zmdtool_run.ExportError("no file name given")
        objects = blender_mesh.export_objects(context, self.use_selection)
        if not objects:
            raise zmdtool_run.ExportError("no mesh selected" if self.use_selection else "the scene has no "
                                          "visible mesh")
        preferences = _preferences(context)
        zmdtool = zmdtool_run.find_zmdtool(preferences.zmdtool_path if preferences else "", ADDON_FOLDER)
        gathered = blender_mesh.gather(context, objects)
        kept = gathered.faces - gathered.zero_area
        if kept == 0:
            raise zmdtool_run.ExportError("the meshes have no faces with area")
        warnings = []
        if gathered.zero_area:
            warnings.append(f"{gathered.zero_area} faces without area left out")
        if gathered.non_manifold:
            note = "; shading may light some faces from the wrong side" if self.shade else ""
            warnings.append(f"{gathered.non_manifold} edges are not manifold (open, or shared by more than "
                            f"two faces){note}")
        names = blender_mesh.obj_file.material_names([m.name for m in gathered.materials])
        colours = blender_mesh.material_colours(gathered.materials)
        options = zmdtool_run.import_options(self.budget, self.size_mode, self.scale, self.fit, self.shade,
                                             self.back_to_front)
        time_limit = preferences.time_limit if preferences else 300.0
        report, more = zmdtool_run.export_model(gathered.parts, names, colours, target, zmdtool, options,
                                                time_limit)
        return f"Exported {os.path.basename(target)}: " + "; ".join(report), warnings + more


def menu_import(self, _context):
    self.layout.operator(ImportZmd.bl_idname, text="FACETINE model (.zmd)")


def menu_export(self, _context):
    self.layout.operator(ExportZmd.bl_idname, text="FACETINE model (.zmd)")


CLASSES = (ZmdPreferences, ImportZmd, ExportZmd)


def register():
    for cls in CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.TOPBAR_MT_file_import.append(menu_import)
    bpy.types.TOPBAR_MT_file_export.append(menu_export)


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(menu_export)
    bpy.types.TOPBAR_MT_file_import.remove(menu_import)
    for cls in reversed(CLASSES):
        bpy.utils.unregister_class(cls)
