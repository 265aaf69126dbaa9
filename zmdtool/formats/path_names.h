// The parts of an input file's name that the readers go by: its extension, to
// choose how a file is read, and its folder, where the files it names lie. Pure:
// the name as text, '/' the only separator; nothing is looked up on disk.
#pragma once
#include <string>

namespace zmdtool {

// The extension after the last '.' of the last part of path, in lower case; empty
// when that part has no '.'.
std::string LowerExtension(const std::string& path);

// The folder of path with its trailing '/' ("models/ship.gltf": "models/"), to put
// before a name given relative to it; empty when path names no folder.
std::string FolderOf(const std::string& path);

}  // namespace zmdtool
