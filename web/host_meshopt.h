// meshoptimizer's simplifiers for the web build of zmdtool's import. Debian ships
// meshoptimizer as a native library only; the page brings the library's own
// WebAssembly build of the same version (0.18, npm package meshoptimizer@0.18.1,
// meshopt_simplifier.js), and meshopt_simplify calls it through the page
// (Module.meshoptSimplify, set by the page when it creates the module). That build
// has no coarse simplifier: meshopt_simplifySloppy here hands its input back
// unchanged and notes that it was wanted, so that the import can refuse rather
// than give another model than the command line's. Nor has it the vertex remap,
// which host_meshopt.cpp makes by the library's own rules.
#pragma once

namespace zmdtool {

void ResetCoarseSimplifierWanted();
bool CoarseSimplifierWanted();

}  // namespace zmdtool
