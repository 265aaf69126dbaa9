// The implementations of the header-only libraries that Debian ships compiled for
// the native build (tinyobjloader in double precision, tinygltf with stb_image),
// compiled here once for the web build of zmdtool's import.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
