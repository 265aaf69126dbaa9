// tinygltf's implementation, compiled here from Debian's header (libtinygltf-dev)
// rather than taken from its shared library: the same code on every build, the
// web page's included, and no reliance on the layout the shared library was built
// with (libassimp's Draco library carries another tinygltf of its own, whose
// symbols would otherwise stand in for the shared library's). Its own image decoding and encoding and its own file
// access are left out (TINYGLTF_NO_STB_IMAGE, TINYGLTF_NO_STB_IMAGE_WRITE, TINYGLTF_NO_FS, set for every user of the
// header in zmdtool/CMakeLists.txt): the reader decodes textures itself and reaches files through host_files.h.
//
// The header's writers of files name std::ofstream without including <fstream>
// when its own file access is left out.
#include <fstream>
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
