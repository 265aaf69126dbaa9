// The user folders the model store and the window share on a POSIX host, beside
// the store's seam (editor/core/model_store.h).
#pragma once
#include <string>

namespace facetine {

// $XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
std::string HostDataFolder();

// A file name that stands for a whole path: '/' as "%2F" and '%' as "%25", so that
// two models of the same name in different folders never meet.
std::string HostNameForPath(const std::string& path);

// Makes folder and every missing folder on its way, private to the user as the XDG
// rules ask of the folders they make; false with the reason.
bool HostMakeFolders(const std::string& folder, std::string& reason);

}  // namespace facetine
