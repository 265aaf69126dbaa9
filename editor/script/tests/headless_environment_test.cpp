// build/facetine headless where its files cannot be had: scripts that cannot be
// read, output files that cannot be written (read-only folders and files, even
// when the tests run as root; a folder in the way; a file-size limit), a model
// that cannot be saved. Each gives one clear line on standard error and, where
// the script cannot go on, a non-zero status, and changes no file it should not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

using filetree::Tree;

const std::string MODEL = std::string("\x01\x00\x03", 3) + std::string(48, '\0') + "\x07";  // one triangle

// build/facetine running "script.txt" headless in folder.
childproc::Options ScriptIn(const std::filesystem::path& folder) {
    childproc::Options options;
    options.argv = {QUORIN_BINARY_DIR "/facetine", "--headless", "--script", "script.txt"};
    options.folder = folder;
    return options;
}

struct EnvironmentCase {
    const char* label;
    Tree before;                                        // the folder the editor runs in
    std::vector<std::pair<std::string, mode_t>> modes;  // permissions set before the run ("." is the folder)
    int64_t fileSizeLimit;                              // -1 for none
    std::string error;                                  // all of standard error
    int status;
    Tree after;  // the folder afterwards
};

TEST(HeadlessEnvironment, FilesThatCannotBeHadGiveAMessageAndChangeNothingElse) {
    // clang-format off
    const EnvironmentCase cases[] = {
        {"the script is a folder", {{"script.txt/", ""}}, {}, -1,
         "facetine: cannot read script script.txt: Is a directory\n", 1, {{"script.txt/", ""}}},
        {"the script cannot be read", {{"script.txt", "frame\n"}}, {{"script.txt", 0}}, -1,
         "facetine: cannot open script script.txt: Permission denied\n", 1, {{"script.txt", "frame\n"}}},
        {"a dump into a read-only folder", {{"script.txt", "frame\nraw out/s.raw\nraw t.raw\n"}, {"out/", ""}},
         {{"out", 0555}}, -1, "facetine: script line 2: cannot create out/s.raw: Permission denied\n", 1,
         {{"script.txt", "frame\nraw out/s.raw\nraw t.raw\n"}, {"out/", ""}}},
        {"a dump onto a folder", {{"script.txt", "frame\npalette s.bin\n"}, {"s.bin/", ""}}, {}, -1,
         "facetine: script line 2: cannot replace s.bin: it is a folder, not a regular file\n", 1,
         {{"script.txt", "frame\npalette s.bin\n"}, {"s.bin/", ""}}},
        {"a dump over a read-only file", {{"script.txt", "frame\nraw s.raw\n"}, {"s.raw", "OLD SCREEN"}},
         {{"s.raw", 0444}}, -1, "facetine: script line 2: cannot replace s.raw: Permission denied\n", 1,
         {{"script.txt", "frame\nraw s.raw\n"}, {"s.raw", "OLD SCREEN"}}},
        {"a PNG dump beyond the file-size limit", {{"script.txt", "frame\ndump s.png\n"}}, {}, 100,
         "facetine: script line 2: cannot write s.png: File too large\n", 1, {{"script.txt", "frame\ndump s.png\n"}}},
        {"a raw dump beyond the file-size limit keeps the file it would replace",
         {{"script.txt", "frame\nraw s.raw\n"}, {"s.raw", "OLD SCREEN"}}, {}, 1000,
         "facetine: script line 2: cannot write s.raw: File too large\n", 1,
         {{"script.txt", "frame\nraw s.raw\n"}, {"s.raw", "OLD SCREEN"}}},
        {"a save in a read-only folder", {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}},
         {{".", 0555}}, -1, "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: Permission denied\n", 1,
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}},
        {"a save over a write-protected model file",
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}, {{"FACETINE.ZMD", 0444}}, -1,
         "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: Permission denied\n", 1,
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}},
        // Loaded as an empty model, its save would destroy the file.
        {"a save over a model file that could not be read",
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}, {{"FACETINE.ZMD", 0200}}, -1,
         "facetine: cannot read FACETINE.ZMD: Permission denied; the model starts empty\n"
         "FACETINE.ZMD NOT SAVED: the file could not be read when the editor started\n",
         1, {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}},
        // A recording made by someone else must not write outside the folder.
        {"an output that climbs out of the folder", {{"script.txt", "frame\nraw ../s.raw\nraw t.raw\n"}}, {}, -1,
         "facetine: script line 2: raw: expected a file name inside the folder the script runs in, got \"../s.raw\"\n",
         1, {{"script.txt", "frame\nraw ../s.raw\nraw t.raw\n"}}},
        {"an output at an absolute path", {{"script.txt", "frame\ndump /tmp/s.png\n"}}, {}, -1,
         "facetine: script line 2: dump: expected a file name inside the folder the script runs in, got "
         "\"/tmp/s.png\"\n",
         1, {{"script.txt", "frame\ndump /tmp/s.png\n"}}},
    };
    // clang-format on
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("facetine-environment");
        filetree::WriteTree(box.root, c.before);
        for (const auto& [path, mode] : c.modes) ASSERT_EQ(::chmod((box.root / path).c_str(), mode), 0);
        childproc::Options options = ScriptIn(box.root);
        options.fileSizeLimit = c.fileSizeLimit;
        options.obeyFilePermissions = true;
        const childproc::Result run = childproc::Run(options);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(filetree::ReadTree(box.root), c.after);
        EXPECT_FALSE(std::filesystem::exists(box.root / "../s.raw"));
    }
}

// The names in folder with their kinds, and the bytes of the regular files: a FIFO
// cannot be read as a file tree is.
std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::file_status status = entry.symlink_status();
        std::string line = entry.path().filename().string() + " " + std::to_string(int(status.type()));
        if (std::filesystem::is_regular_file(status))
            line += " " + std::to_string(filetree::ReadFile(entry.path()).size());
        names.insert(line);
    }
    return names;
}

// A model file that is no regular file is not read (a FIFO would block the editor,
// a device feed it for ever) and no save replaces it: each says so on standard
// error, the script runs to its end, and the run ends with status 1.
TEST(HeadlessEnvironment, AModelFileThatIsNoRegularFileIsNeitherReadNorReplaced) {
    const std::string script = "flags 2\nkey 13\nframe\nflags 0\nframe\nraw s.raw\n";
    struct Case {
        const char* label;
        const char* kind;  // "fifo", "null" (a link to /dev/null), "zero" (a link to a copy of /dev/zero)
        std::string error;
    };
    const Case cases[] = {
        {"a FIFO", "fifo",
         "facetine: FACETINE.ZMD is a FIFO, not a regular file; the model starts empty\n"
         "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: it is a FIFO, not a regular file\n"},
        {"a link to /dev/null", "null",
         "facetine: FACETINE.ZMD is a character device, not a regular file; the model starts empty\n"
         "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: /dev/null is a character device, not a regular "
         "file\n"},
        {"a link to a copy of /dev/zero", "zero",
         "facetine: FACETINE.ZMD is a character device, not a regular file; the model starts empty\n"
         "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: zero is a character device, not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string kind = c.kind;
        if (kind == "zero" && ::geteuid() != 0) continue;  // mknod needs the superuser
        filetree::ScratchFolder box("facetine-environment");
        filetree::WriteFile(box.root / "script.txt", script);
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo((box.root / "FACETINE.ZMD").c_str(), 0666), 0);
        }
        if (kind == "null") std::filesystem::create_symlink("/dev/null", box.root / "FACETINE.ZMD");
        if (kind == "zero") {
            ASSERT_EQ(::mknod((box.root / "zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
            std::filesystem::create_symlink("zero", box.root / "FACETINE.ZMD");
        }
        std::set<std::string> expected = Listing(box.root);
        expected.insert("s.raw " + std::to_string(int(std::filesystem::file_type::regular)) + " 64000");
        const childproc::Result run = childproc::Run(ScriptIn(box.root), std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Listing(box.root), expected);
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A dump replaces a plain file whole and keeps its permission bits; a link at the
// path stays, and the file it leads to is replaced.
TEST(HeadlessEnvironment, DumpsReplacePlainFilesAndWriteThroughLinks) {
    filetree::ScratchFolder box("facetine-environment");
    const std::string script = "frame\nraw kept.raw\nraw linked.raw\nraw fresh.raw\n";
    filetree::WriteTree(box.root, {{"script.txt", script}, {"kept.raw", "OLD"}, {"target.raw", "OLD"}});
    std::filesystem::create_symlink("target.raw", box.root / "linked.raw");
    ASSERT_EQ(::chmod((box.root / "kept.raw").c_str(), 0640), 0);
    const childproc::Result run = childproc::Run(ScriptIn(box.root));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    const std::string screen = filetree::ReadFile(box.root / "fresh.raw");
    EXPECT_EQ(screen.size(), 64000u);
    EXPECT_EQ(filetree::ReadTree(box.root), (Tree{{"script.txt", script},
                                                  {"kept.raw", screen},
                                                  {"linked.raw", "-> target.raw"},
                                                  {"target.raw", screen},
                                                  {"fresh.raw", screen}}));
    EXPECT_EQ(std::filesystem::status(box.root / "kept.raw").permissions(), std::filesystem::perms(0640));
}

// "FACETINE.ZMD" may be a link to the model elsewhere, as a plain write into it
// would go through: a save replaces the file the link leads to and keeps the link,
// also when the link leads to a file that is not there yet.
TEST(HeadlessEnvironment, ASaveGoesThroughALinkToTheModel) {
    const std::string script = "flags 2\nkey 13\nframe\n";
    const std::string longer = MODEL + "TRAILING";  // the save writes MODEL alone
    const char* const TRAILING_NOTE =
        "facetine: FACETINE.ZMD: long: 8 bytes after the 52 that a count of 1 needs; the editor ignores them\n";
    struct Case {
        const char* label;
        Tree before;
        const char* link;
        Tree after;
        const char* error;  // all of standard error
    };
    // clang-format off
    const Case cases[] = {
        {"a link into another folder", {{"models/ship.zmd", longer}}, "models/ship.zmd",
         {{"models/", ""}, {"models/ship.zmd", MODEL}}, TRAILING_NOTE},
        {"a link to a link", {{"models/ship.zmd", longer}, {"models/current.zmd", ""}}, "models/current.zmd",
         {{"models/", ""}, {"models/ship.zmd", MODEL}, {"models/current.zmd", "-> ship.zmd"}}, TRAILING_NOTE},
        {"a link to a file not there yet", {{"models/", ""}}, "models/new.zmd",
         {{"models/", ""}, {"models/new.zmd", std::string("\0\0", 2)}}, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("facetine-environment");
        filetree::WriteTree(box.root, c.before);
        if (c.before.count("models/current.zmd")) {
            std::filesystem::remove(box.root / "models/current.zmd");
            std::filesystem::create_symlink("ship.zmd", box.root / "models/current.zmd");
        }
        std::filesystem::create_symlink(c.link, box.root / "FACETINE.ZMD");
        filetree::WriteFile(box.root / "script.txt", script);
        const childproc::Result run = childproc::Run(ScriptIn(box.root));
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.status, 0);
        Tree expected = c.after;
        expected["script.txt"] = script;
        expected["FACETINE.ZMD"] = std::string("-> ") + c.link;
        EXPECT_EQ(filetree::ReadTree(box.root), expected);
    }
}

// The script may be a pipe: it is read as it comes. A script that never ends a
// line (a link to /dev/zero) stops at its first line instead of filling memory.
TEST(HeadlessEnvironment, AScriptIsReadAsItComesAndEachLineIsCapped) {
    {
        SCOPED_TRACE("a FIFO");
        filetree::ScratchFolder box("facetine-environment");
        ASSERT_EQ(::mkfifo((box.root / "script.txt").c_str(), 0666), 0);
        std::thread writer([&] {
            std::ofstream out(box.root / "script.txt", std::ios::binary);
            out << "frame\nraw s.raw\n";
        });
        const childproc::Result run = childproc::Run(ScriptIn(box.root), std::chrono::seconds(20));
        writer.join();
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(filetree::ReadFile(box.root / "s.raw").size(), 64000u);
    }
    {
        SCOPED_TRACE("a link to /dev/zero");
        filetree::ScratchFolder box("facetine-environment");
        std::filesystem::create_symlink("/dev/zero", box.root / "script.txt");
        const childproc::Result run = childproc::Run(ScriptIn(box.root), std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.err, "facetine: script line 1: longer than 65536 bytes\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(filetree::ReadTree(box.root), (Tree{{"script.txt", "-> /dev/zero"}}));
    }
}

}  // namespace
