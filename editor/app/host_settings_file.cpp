#include "editor/app/host_settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/core/messages.h"
#include "files/host_read_file.h"
#include "files/host_replace_file.h"

using files::BeginReplacement;
using files::FileFacts;
using files::FinishReplacement;
using files::LongerFile;
using files::PlaceNewFile;
using files::PlaceOutcome;
using files::ReadOutcome;
using files::ReadRegularFile;
using files::Replacement;
using files::WriteReplacement;

namespace facetine {

namespace {
// A settings file is a few lines; anything longer is not one.
constexpr size_t MAX_SETTINGS_BYTES = 64 * 1024;

void Say(const std::string& path, const std::string& what) { facetine::Say("facetine: " + path + ": " + what); }

// Makes every missing folder of path's parent, private to the user as the XDG rules
// ask of the folders they create.
bool MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Writes the defaults under a temporary name and links it into place, so the file
// appears whole or not at all and one made meanwhile by another editor is kept.
void WriteDefaults(const std::string& path) {
    if (!MakeParentFolders(path)) {
        Say(path, std::string("cannot make its folder: ") + std::strerror(errno));
        return;
    }
    const std::string text = WindowSettingsText(WindowSettings{});
    Replacement file;
    std::string reason;
    // As readable as any new file of the user's, but written by its owner alone.
    if (BeginReplacement(path, 0644, file, reason) && WriteReplacement(file, text.data(), text.size(), reason) &&
        FinishReplacement(file, reason)) {
        const PlaceOutcome placed = PlaceNewFile(file, reason);
        if (placed == PlaceOutcome::PLACED || placed == PlaceOutcome::ALREADY_THERE) return;
    }
    Say(path, std::string("cannot write the defaults: ") + std::strerror(file.error));
}

// The file's bytes; false with a reason when it is not a regular file or cannot be read.
bool ReadSettings(const std::string& path, std::string& text, std::string& reason) {
    FileFacts facts;
    std::string plainReason;
    switch (ReadRegularFile(path, MAX_SETTINGS_BYTES, LongerFile::REFUSE, text, facts, plainReason)) {
        case ReadOutcome::READ: return true;
        case ReadOutcome::NOT_REGULAR: reason = "not a regular file"; return false;
        case ReadOutcome::MISSING:
        case ReadOutcome::UNREADABLE: break;
    }
    reason =
        facts.tooLong ? "longer than " + std::to_string(MAX_SETTINGS_BYTES) + " bytes" : std::strerror(facts.error);
    return false;
}
}  // namespace

std::string SettingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/facetine/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/facetine/settings.ini";
    return {};
}

WindowSettings LoadWindowSettings(const std::string& path) {
    if (path.empty()) return WindowSettings{};
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) WriteDefaults(path);
    std::string text, reason;
    if (!ReadSettings(path, text, reason)) {
        Say(path, "cannot be read (" + reason + "); the defaults are used");
        return WindowSettings{};
    }
    std::vector<SettingsProblem> problems;
    const WindowSettings settings = ParseWindowSettings(text, problems);
    for (const SettingsProblem& problem : problems)
        Say(path, "line " + std::to_string(problem.line) + ": " + problem.reason + "; the line is skipped");
    return settings;
}

}  // namespace facetine
