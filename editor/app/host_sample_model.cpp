#include "editor/app/host_sample_model.h"

#include <filesystem>
#include <system_error>

std::string SampleModelPath() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path folder = program.parent_path();
    for (const fs::path& candidate :
         {folder.parent_path() / "share/quorin-tools/VOIDSKIFF.ZMD", folder / "share/quorin-tools/VOIDSKIFF.ZMD"}) {
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return {};
}
