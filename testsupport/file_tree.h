// Folder trees for tests that run a program and check every file it may touch:
// a tree is a map from the path relative to a root to the file's bytes, folders
// ending in "/" with empty content. ScratchFolder is a fresh folder in the build
// tree, removed after a passing test and kept after a failing one.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace filetree {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

// The file's bytes; empty when it cannot be read. Read in large pieces: the
// interruption tests read megabytes a round, hundreds of times.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    static thread_local char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) bytes.append(piece, static_cast<size_t>(in.gcount()));
    return bytes;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) ADD_FAILURE() << "cannot write " << path;
}

// Every folder and file below root; a symbolic link shows as "-> target".
inline Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).generic_string();  // links not followed
        if (entry.is_symlink()) tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) tree[name + "/"] = "";
        else tree[name] = ReadFile(entry.path());
    }
    return tree;
}

inline void WriteTree(const fs::path& root, const Tree& tree) {
    for (const auto& [name, content] : tree) {
        const fs::path path = root / name;
        if (name.ends_with("/")) {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        WriteFile(path, content);
    }
}

class ScratchFolder {
public:
    explicit ScratchFolder(const char* label) {
        const fs::path base = fs::path(QUORIN_BINARY_DIR) / "scratch";
        fs::create_directories(base);
        std::string pattern = (base / (std::string(label) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root = pattern;
    }
    ~ScratchFolder() {
        if (testing::Test::HasFailure()) return;  // kept to be looked at
        std::error_code ignored;
        // Write access back everywhere, so read-only folders can be emptied.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path root;
};

}  // namespace filetree
