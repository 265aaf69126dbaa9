// build/zeb with links at the names of its files: a link that stays inside the
// data folder is followed as the file itself, one that leads out of the folder or
// to nothing is refused with the file's error text and one line on standard error
// naming it, and nothing outside the folder is created or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "zeb/tests/expected_texts.h"

namespace {

namespace fs = std::filesystem;
using filetree::Tree;

TEST(ZebLinks, LinksOutOfTheDataFolderAreRefusedAndLinksInsideItFollowed) {
    struct Case {
        const char* label;
        Tree files;           // besides run/, data/ and outside/
        const char* link;     // in data/
        const char* leadsTo;  // what the link holds
        std::string console;
        std::string err;
        Tree after;  // the files then, besides the link and the three folders
    };
    const std::string bufferLink = "zeb: ../data/ZEBBUFF.TXT is a link to ";
    const std::string messageLink = "zeb: ../data/ZEB.TXT is a link to ";
    // clang-format off
    const Case cases[] = {
        {"a dangling buffer link", {{"data/ZEB.TXT", "EARLIER"}}, "ZEBBUFF.TXT", "GONE.TXT",
         EXPECTED_BUFFER_ERROR, bufferLink + "GONE.TXT, which leads to no file\n", {{"data/ZEB.TXT", "EARLIER"}}},
        {"a dangling buffer link out of the folder", {{"data/ZEB.TXT", "EARLIER"}}, "ZEBBUFF.TXT", "../outside/NEW.TXT",
         EXPECTED_BUFFER_ERROR, bufferLink + "../outside/NEW.TXT, which leads to no file\n",
         {{"data/ZEB.TXT", "EARLIER"}}},
        {"a buffer link to a file outside", {{"data/ZEB.TXT", "EARLIER"}, {"outside/B.TXT", "\r\nKEPT"}},
         "ZEBBUFF.TXT", "../outside/B.TXT", EXPECTED_BUFFER_ERROR,
         bufferLink + "../outside/B.TXT, outside the data folder\n",
         {{"data/ZEB.TXT", "EARLIER"}, {"outside/B.TXT", "\r\nKEPT"}}},
        {"a message file link to a file outside", {{"outside/M.TXT", "KEPT"}}, "ZEB.TXT", "../outside/M.TXT",
         EXPECTED_MESSAGE_FILE_ERROR, messageLink + "../outside/M.TXT, outside the data folder\n",
         {{"outside/M.TXT", "KEPT"}}},
        {"a dangling message file link out of the folder", {}, "ZEB.TXT", "../outside/M.TXT",
         EXPECTED_MESSAGE_FILE_ERROR, messageLink + "../outside/M.TXT, which leads to no file\n", {}},
        {"a name with control bytes is shown safely", {{"data/ZEB.TXT", "EARLIER"}}, "ZEBBUFF.TXT",
         "../outside/\x1b[31mRED", EXPECTED_BUFFER_ERROR,
         bufferLink + "../outside/\\x1B[31mRED, which leads to no file\n", {{"data/ZEB.TXT", "EARLIER"}}},
        {"a buffer link inside the folder", {{"data/ZEB.TXT", "EARLIER"}, {"data/keep/REAL.TXT", "\r\nFIRST"}},
         "ZEBBUFF.TXT", "keep/REAL.TXT", TO_BUFFER + "HELLO", "",
         {{"data/ZEB.TXT", "EARLIER"}, {"data/keep/", ""}, {"data/keep/REAL.TXT", "\r\nFIRST\r\nHELLO"}}},
        {"a message file link inside the folder", {{"data/WAITING.TXT", "EARLIER"}}, "ZEB.TXT", "WAITING.TXT",
         TO_BUFFER + "HELLO", "",
         {{"data/WAITING.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nHELLO"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("zeb-links");
        Tree files = c.files;
        for (const char* folder : {"run/", "data/", "outside/"}) files[folder] = "";
        filetree::WriteTree(box.root, files);
        const fs::path link = box.root / "data" / c.link;
        fs::create_symlink(c.leadsTo, link);

        childproc::Options options;
        options.argv = {ZEB_PROGRAM, "HELLO"};
        options.folder = box.root / "run";
        options.environment = {{"ZEB_IN_GAME", "1"}};
        const childproc::Result run = childproc::Run(options);
        EXPECT_EQ(run.out, c.console);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        Tree expected = c.after;
        for (const char* folder : {"run/", "data/", "outside/"}) expected[folder] = "";
        expected[std::string("data/") + c.link] = std::string("-> ") + c.leadsTo;
        EXPECT_EQ(filetree::ReadTree(box.root), expected);
    }
}

}  // namespace
