// build/facetine headless where its files cannot be had: scripts that cannot be
// read, output files that cannot be written (read-only folders and files, even
// when the tests run as root; a folder in the way; a file-size limit), a model
// that cannot be saved. Each gives one clear line on standard error and, where
// the script cannot go on, a non-zero status, and changes no file it should not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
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
    Tree before;                        // the folder the editor runs in
    std::vector<std::pair<std::string, mode_t>> modes;  // permissions set before the run ("." is the folder)
    int64_t fileSizeLimit;              // -1 for none
    std::string error;                  // all of standard error
    int status;
    Tree after;                         // the folder afterwards
};

TEST(HeadlessEnvironment, FilesThatCannotBeHadGiveAMessageAndChangeNothingElse) {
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
         {{".", 0555}}, -1, "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: Permission denied\n", 0,
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}},
        {"a save over a write-protected model file",
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}, {{"FACETINE.ZMD", 0444}}, -1,
         "FACETINE.ZMD NOT SAVED: cannot replace FACETINE.ZMD: Permission denied\n", 0,
         {{"script.txt", "flags 2\nkey 13\nframe\n"}, {"FACETINE.ZMD", MODEL}}},
    };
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
    }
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
    struct Case {
        const char* label;
        Tree before;
        const char* link;
        Tree after;
    };
    const Case cases[] = {
        {"a link into another folder", {{"models/ship.zmd", longer}}, "models/ship.zmd",
         {{"models/", ""}, {"models/ship.zmd", MODEL}}},
        {"a link to a link", {{"models/ship.zmd", longer}, {"models/current.zmd", ""}}, "models/current.zmd",
         {{"models/", ""}, {"models/ship.zmd", MODEL}, {"models/current.zmd", "-> ship.zmd"}}},
        {"a link to a file not there yet", {{"models/", ""}}, "models/new.zmd",
         {{"models/", ""}, {"models/new.zmd", std::string("\0\0", 2)}}},
    };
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
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        Tree expected = c.after;
        expected["script.txt"] = script;
        expected["FACETINE.ZMD"] = std::string("-> ") + c.link;
        EXPECT_EQ(filetree::ReadTree(box.root), expected);
    }
}

}  // namespace
