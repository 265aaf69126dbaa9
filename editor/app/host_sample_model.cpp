#include "editor/app/host_sample_model.h"

#include <filesystem>
#include <system_error>

namespace facetine {

namespace {

// A file that comes with the program, at share/NAME beside the program's prefix or
// its build folder.
std::string SharedFile(const char* name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path folder = program.parent_path();
    for (const fs::path& candidate : {folder.parent_path() / "share" / name, folder / "share" / name}) {
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}

}  // namespace

std::string SampleModelPath() { return SharedFile("quorin-tools/VOIDSKIFF.ZMD"); }

std::string WindowIconPath() { return SharedFile("icons/hicolor/48x48/apps/facetine.png"); }

}  // namespace facetine
