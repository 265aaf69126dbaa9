// What zmdtool's command line reads through the Open Asset Import Library (in a
// child process of its own, where it has that cage) and writes through libpng, for
// the web build of its import. Neither library is built for the web, and a page
// starts no processes: a format that needs the asset library is refused with a
// message that sends it to the command line (the page imports OBJ through
// tinyobjloader, as the command line does), and pictures, which the import never
// writes, are refused too.
#include <string>
#include <vector>

#include "display/host_png.h"
#include "zmdtool/formats/asset_import.h"
#include "zmdtool/formats/host_reader_cage.h"

using zmdtool::AssetRead;

namespace {

std::string CommandLineOnly(const std::string& path) {
    return path + ": this format is imported by build/zmdtool on the command line, not on the page";
}

}  // namespace

AssetRead zmdtool::ReadAssetFile(const std::string& path, SourceMesh&, std::string& reason) {
    reason = CommandLineOnly(path);
    return AssetRead::Failed;
}

AssetRead zmdtool::ReadAssetFileCaged(const std::string& path, const ReaderLimits&, SourceMesh&, std::string& reason) {
    reason = CommandLineOnly(path);
    return AssetRead::Failed;
}

bool display::EncodeRgbPng(const uint8_t*, int, int, std::vector<uint8_t>&, std::string& reason) {
    reason = "pictures are written by build/zmdtool on the command line, not on the page";
    return false;
}
