// The implementations of the header-only libraries that Debian ships compiled for
// the native build, compiled here once for the web build of zmdtool's import:
// tinyobjloader in double precision and stb_image (whose decoder reads textures).
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
