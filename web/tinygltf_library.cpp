// tinygltf's implementation for the web build of zmdtool's import, where zmdtool
// does not compile one of its own (zmdtool/formats/tinygltf_library.cpp), with the
// settings of its users (web/CMakeLists.txt): no image decoding or encoding and no
// file access of its own. Its file writers name std::ofstream without including
// <fstream> when its file access is left out.
#include <fstream>
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
