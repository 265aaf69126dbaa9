# zmdtool found and run for the export, without Blender.
#
# The export writes the meshes to an OBJ and MTL in a private temporary folder and
# runs `zmdtool import TMP.obj PART OPTIONS...` as a child process: an argument
# list, no shell, a time limit. PART is a temporary file beside the target;
# only when zmdtool succeeded and left a whole model file there is it renamed to
# the target, so a failed or stopped export never leaves a file behind and never
# harms the file that was there. The temporary folder and PART are removed in
# every case.
import os
import shutil
import stat
import subprocess
import tempfile

from . import model_file
from . import obj_file


class ExportError(Exception):
    """An export that wrote nothing; the text says why."""


def find_zmdtool(configured, addon_folder):
    """The zmdtool to run: the path set in the add-on's preferences, else the
    one of the prefix the add-on is installed in (PREFIX/bin beside
    PREFIX/share/blender/scripts/addons), else the first on PATH."""
    if configured:
        path = os.path.abspath(os.path.expanduser(configured))
        if not os.path.isfile(path):
            raise ExportError(f"zmdtool not found at {path}, the path set in the add-on's preferences")
        if not os.access(path, os.X_OK):
            raise ExportError(f"zmdtool at {path} (set in the add-on's preferences) is not executable")
        return path
    parts = os.path.normpath(addon_folder).split(os.sep)
    if parts[-5:-1] == ["share", "blender", "scripts", "addons"]:
        beside = os.path.join(os.sep.join(parts[:-5]) or os.sep, "bin", "zmdtool")
        if os.path.isfile(beside) and os.access(beside, os.X_OK):
            return beside
    found = shutil.which("zmdtool")
    if found:
        return found
    raise ExportError("zmdtool not found on PATH; install it or set its path in the add-on's preferences "
                      "(Edit > Preferences > Add-ons > FACETINE model format)")


def import_options(budget, size_mode, scale, fit, shade, back_to_front):
    """zmdtool import's options for the export panel's settings."""
    options = ["--budget", str(budget)]
    if size_mode == 'KEEP':
        # Said outright, so that the coordinates pass unchanged whatever size
        # zmdtool would pick by itself.
        options += ["--scale", "1"]
    elif size_mode == 'SCALE':
        options += ["--scale", repr(float(scale))]
    elif size_mode == 'FIT':
        options += ["--fit", repr(float(fit))]
    if shade:
        options.append("--shade")
    if back_to_front:
        options += ["--order", "back-to-front"]
    return options


def _messages(text, replacements):
    """zmdtool's lines without its "zmdtool: " prefix, temporary names replaced."""
    lines = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("zmdtool: "):
            line = line[len("zmdtool: "):]
        for old, new in replacements:
            line = line.replace(old, new)
        if line:
            lines.append(line)
    return lines


def _whole_model_file(path):
    """True when the file at path is a model file of its own count's length."""
    with open(path, "rb") as f:
        head = f.read(2)
        length = os.fstat(f.fileno()).st_size
    if len(head) < 2:
        return False
    count = int.from_bytes(head, "little", signed=True)
    return 0 <= count <= model_file.MAX_POLYGONS and length == 2 + 50 * count


def _mode_for(path):
    try:
        return stat.S_IMODE(os.stat(path).st_mode)
    except FileNotFoundError:
        mask = os.umask(0o22)
        os.umask(mask)
        return 0o666 & ~mask


def export_model(parts, names, colours, target, zmdtool, options, timeout):
    """Writes parts (obj_file.MeshPart) through zmdtool to the model file target.
    Returns zmdtool's report lines and its warnings; raises ExportError."""
    target = os.path.abspath(target)
    # A link keeps being a link: the file it leads to is replaced.
    final = os.path.realpath(target)
    folder = os.path.dirname(final)
    if os.path.isdir(final):
        raise ExportError(f"cannot write {target}: it is a folder")
    if os.path.lexists(final) and not stat.S_ISREG(os.stat(final).st_mode):
        raise ExportError(f"cannot write {target}: not a regular file")
    if not os.path.isdir(folder):
        raise ExportError(f"cannot write {target}: the folder {folder} does not exist")

    work = tempfile.mkdtemp(prefix="zmd-export-")
    part_path = None
    try:
        obj_path = os.path.join(work, "mesh.obj")
        with open(obj_path, "w", encoding="utf-8") as f:
            f.write(obj_file.obj_text(parts, names, "mesh.mtl"))
        with open(os.path.join(work, "mesh.mtl"), "w", encoding="utf-8") as f:
            f.write(obj_file.mtl_text(names, colours))
        try:
            handle, part_path = tempfile.mkstemp(prefix="." + os.path.basename(final) + ".", suffix=".part",
                                                 dir=folder)
            os.close(handle)
        except OSError as error:
            raise ExportError(f"cannot write {target}: {error.strerror}") from None

        named = (part_path, os.path.basename(target))
        try:
            done = subprocess.run([zmdtool, "import", obj_path, part_path] + options, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, errors="replace", timeout=timeout)
        except subprocess.TimeoutExpired:
            raise ExportError(f"zmdtool did not finish within {timeout:g} s and was stopped; nothing written") \
                from None
        except OSError as error:
            raise ExportError(f"cannot run {zmdtool}: {error.strerror}") from None
        report = _messages(done.stdout, [(obj_path + ": ", ""), named])
        problems = _messages(done.stderr, [(obj_path, "the mesh"), named])
        # tinyobjloader's note on the name of faces without a material.
        problems = [p for p in problems if f"'{obj_file.NO_MATERIAL}'" not in p]
        if done.returncode != 0:
            errors = [p for p in problems if not p.startswith("warning: ")] or problems
            reason = "; ".join(errors) if errors else f"exit status {done.returncode}"
            raise ExportError(f"zmdtool: {reason}")
        if not _whole_model_file(part_path):
            raise ExportError(f"zmdtool reported success but left no whole model file; {target} not written")
        try:
            # The part file was made private; the model file gets the mode of the
            # file it replaces, else the usual one.
            os.chmod(part_path, _mode_for(final))
            os.replace(part_path, final)
        except OSError as error:
            raise ExportError(f"cannot write {target}: {error.strerror}") from None
        part_path = None
        warnings = [p[len("warning: "):] if p.startswith("warning: ") else p for p in problems]
        return report, warnings
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if part_path is not None:
            try:
                os.unlink(part_path)
            except FileNotFoundError:
                pass
