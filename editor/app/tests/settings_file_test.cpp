// The settings file on the host: written with the defaults when missing, whole
// and with a new file's bits; every file that cannot be read or written named in
// one line on standard error, the defaults standing in.
#include "editor/app/host_settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files/host_replace_file.h"
#include "testsupport/file_tree.h"

using facetine::LoadWindowSettings;
using facetine::WindowSettings;
using facetine::WindowSettingsText;
using files::FileOps;
using files::fileOps;

namespace {

namespace fs = std::filesystem;

// Loads the settings at path and gives what went to standard error.
std::string LoadAndTell(const fs::path& path, WindowSettings& settings) {
    // The capture redirects the whole process's standard error until GetCapturedStderr ends it,
    // and googletest allows one capture at a time, so the two calls must stay paired around the
    // load.
    testing::internal::CaptureStderr();
    settings = LoadWindowSettings(path.string());
    return testing::internal::GetCapturedStderr();
}

// Compares field by field against a value-initialised WindowSettings; a setting added to that type
// goes unchecked here until it gets its own line.
void ExpectDefaults(const WindowSettings& got) {
    const WindowSettings want{};
    EXPECT_EQ(got.scale, want.scale);
    EXPECT_EQ(got.aspect, want.aspect);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
    EXPECT_EQ(got.vsync, want.vsync);
}

TEST(SettingsFile, AMissingFileIsWrittenWithTheDefaultsInItsNewFolders) {
    filetree::ScratchFolder box("settings-file");
    const fs::path path = box.root / "config/facetine/settings.ini";
    // A mask of 002 tells the requested mode apart: 0666 would come out as 0664, while the 0644
    // expected below needs the group's write bit left out by the code itself. Under 022 both would
    // give 0644. The mask belongs to the process, so it is put back right after the load.
    const mode_t before = ::umask(002);
    WindowSettings settings;
    const std::string err = LoadAndTell(path, settings);
    ::umask(before);
    EXPECT_EQ(err, "");
    ExpectDefaults(settings);
    // The whole tree is compared, so a stray file or folder fails the test as surely as wrong
    // contents do.
    EXPECT_EQ(filetree::ReadTree(box.root / "config"),
              (filetree::Tree{{"facetine/", ""}, {"facetine/settings.ini", WindowSettingsText(WindowSettings{})}}))
        << "the file alone, no temporary";
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::status(box.root / "config/facetine").permissions() & fs::perms::all, fs::perms(0700));
}

TEST(SettingsFile, WhatCannotBeReadIsNamedAndTheDefaultsStandIn) {
    filetree::ScratchFolder box("settings-file");
    // Makes a folder under the settings file's own name, which exists but is not a regular file.
    fs::create_directories(box.root / "folder/settings.ini");
    filetree::WriteFile(box.root / "plain", "a file where a folder should be");
    filetree::WriteFile(box.root / "long.ini", "[window]\nscale = 2\n" + std::string(65536, '#'));
    // The two lines before the padding take 9 + 10 = 19 bytes, so this file is exactly 65536 bytes
    // long, while long.ini comes to 65555.
    filetree::WriteFile(box.root / "full.ini", "[window]\nscale = 2\n" + std::string(65536 - 19, '#'));
    struct Case {
        fs::path path;
        std::string err;  // after "facetine: PATH: "; empty for nothing said
        int scale;
    };
    // Both .ini files ask for scale 2 and the default is 3, so the scale alone shows whether a
    // file was used or turned down.
    const Case cases[] = {
        {box.root / "folder/settings.ini", "cannot be read (not a regular file); the defaults are used\n", 3},
        {box.root / "long.ini", "cannot be read (longer than 65536 bytes); the defaults are used\n", 3},
        {box.root / "full.ini", "", 2},  // 65536 bytes: the most a settings file holds
        // Not missing but unreachable: nothing is written.
        {box.root / "plain/facetine/settings.ini", "cannot be read (Not a directory); the defaults are used\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        WindowSettings settings;
        const std::string err = LoadAndTell(c.path, settings);
        EXPECT_EQ(err, c.err.empty() ? "" : "facetine: " + c.path.string() + ": " + c.err);
        EXPECT_EQ(settings.scale, c.scale);
    }
}

TEST(SettingsFile, DefaultsThatCannotBeWrittenAreNamedAndNothingIsLeft) {
    filetree::ScratchFolder box("settings-file");
    const FileOps saved = fileOps;
    struct Case {
        const char* label;
        std::function<void(FileOps&)> inject;
        const char* err;
    };
    const Case cases[] = {
        {"create",
         [](FileOps& ops) {
             ops.createNew = [](const char*, unsigned) {
                 errno = EACCES;
                 return -1;
             };
         },
         "Permission denied"},
        {"flush",
         [](FileOps& ops) {
             // A flush works on an open descriptor, so the file has been created by the time this
             // fails; the empty tree expected below then checks the clean-up.
             ops.sync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         "Input/output error"},
        {"no hard links",
         [](FileOps& ops) {
             ops.link = [](const char*, const char*) {
                 errno = EPERM;
                 return -1;
             };
         },
         "Operation not permitted"},
    };
    // The cases share this path, so each must leave no settings file behind, or the next load
    // would read it and never try to write.
    const fs::path path = box.root / "facetine/settings.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from the saved operations keeps one case's failure from carrying into the next.
        fileOps = saved;
        c.inject(fileOps);
        WindowSettings settings;
        const std::string err = LoadAndTell(path, settings);
        fileOps = saved;
        // Two lines are expected: the failed write gives the injected errno's text, then the read
        // finds the file still missing.
        EXPECT_EQ(err, "facetine: " + path.string() + ": cannot write the defaults: " + c.err + "\nfacetine: " +
                           path.string() + ": cannot be read (No such file or directory); the defaults are used\n");
        ExpectDefaults(settings);
        EXPECT_EQ(filetree::ReadTree(box.root / "facetine"), filetree::Tree{}) << "no temporary is left";
    }
    // A file another editor made meanwhile is kept as it is.
    fileOps.link = [](const char*, const char* to) {
        // The file appears only at the moment of linking, after the load has found it missing,
        // which plays out the race with no second process.
        filetree::WriteFile(to, "[window]\nscale = 4\n");
        errno = EEXIST;
        return -1;
    };
    WindowSettings settings;
    const std::string err = LoadAndTell(path, settings);
    fileOps = saved;
    EXPECT_EQ(err, "");
    // Neither the default 3 nor an error: the load went on to read the file that won.
    EXPECT_EQ(settings.scale, 4);
    EXPECT_EQ(filetree::ReadTree(box.root / "facetine"), (filetree::Tree{{"settings.ini", "[window]\nscale = 4\n"}}));
}

}  // namespace
