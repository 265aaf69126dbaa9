// Where the sample model that comes with the programs is: beside the running
// program's own location, so an installed prefix can be moved as a whole.
#pragma once
#include <string>

namespace facetine {

// PREFIX/share/quorin-tools/VOIDSKIFF.ZMD for a program in PREFIX/bin, or the copy
// in the build tree (BUILD/share/quorin-tools/) for a program in BUILD; empty when
// neither is there.
std::string SampleModelPath();

// The same for the program's window icon: PREFIX/share/icons/hicolor/48x48/apps/
// facetine.png, or its copy in BUILD/share/...; empty when neither is there.
std::string WindowIconPath();

}  // namespace facetine
