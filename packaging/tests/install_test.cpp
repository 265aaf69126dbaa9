// The installed programs as a user gets them: cmake --install into a fresh prefix,
// each program run from there, the manual pages rendered by man, the desktop entry
// validated, the bash completion asked for words, and the Debian package built,
// checked by lintian, unpacked and installed into and removed from a private root.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

namespace fs = std::filesystem;
using filetree::ReadFile;
using filetree::ScratchFolder;

// Both folders are compile-time definitions. BUILD is the tree that gets installed, the default
// working folder of RunTool, and the source of the built programs that the installed ones are
// compared with.
const fs::path BUILD = QUORIN_BINARY_DIR;
const fs::path SOURCE = QUORIN_SOURCE_DIR;

// The full path of a program found on PATH (the child is started by path).
std::string OnPath(const std::string& name) {
    // A name with a slash is already a path, so programs in the prefix or the build tree pass
    // through untouched.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" (13 characters) the first round ends at the colon, 8, and starts the
    // next at 9. There find gives npos, min turns it into 13, and start becomes 14, which ends the
    // loop. The <= also gives an empty last entry its turn, and that stands for the current
    // folder.
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return name;
}

// argv must hold at least the program's name, and it is taken by value because its first element
// is replaced by the path found. Each run gets a limit of 120 seconds.
childproc::Result RunTool(std::vector<std::string> argv, const fs::path& folder = BUILD, std::string input = "") {
    argv[0] = OnPath(argv[0]);
    childproc::Options options;
    options.argv = std::move(argv);
    options.folder = folder;
    options.input = std::move(input);
    return childproc::Run(options, std::chrono::seconds(120));
}

std::string Describe(const childproc::Result& result) {
    return "status " + std::to_string(result.status) + "\nout: " + result.out + "\nerr: " + result.err;
}

// starmap counts only if the build tree has it. Once it is built, the tests that go through this
// list demand its installed files too.
std::vector<std::string> Programs() {
    std::vector<std::string> programs = {"facetine", "starsift", "zeb", "zmdtool"};
    if (fs::exists(BUILD / "starmap")) programs.push_back("starmap");
    return programs;
}

// One install shared by the tests of this file: it is only read.
class Installed : public testing::Test {
protected:
    // googletest runs this once, before the first test of the suite. The outcome is only stored
    // here, and SetUp asserts it for each test.
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder("install");
        prefix_ = folder_->root / "prefix";
        const auto result = RunTool({"cmake", "--install", BUILD.string(), "--prefix", prefix_.string()});
        installStatus_ = result.status;
        installLog_ = Describe(result);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so a failed install shows its log
    // instead of a trail of missing files.
    void SetUp() override { ASSERT_EQ(installStatus_, 0) << installLog_; }

    // Static, because googletest makes a new fixture object for each test. The status starts at -1
    // so that an install that never ran cannot pass for a good one.
    static inline ScratchFolder* folder_ = nullptr;
    static inline fs::path prefix_;
    static inline int installStatus_ = -1;
    static inline std::string installLog_;
};

TEST_F(Installed, PutsEveryFileWhereLinuxLooksForIt) {
    std::vector<fs::path> expected = {
        "share/quorin-tools/VOIDSKIFF.ZMD",
        "share/applications/facetine.desktop",
        "share/mime/packages/facetine.xml",
        "share/icons/hicolor/48x48/apps/facetine.png",
        "share/icons/hicolor/128x128/apps/facetine.png",
        "share/doc/quorin-tools/copyright",
        "share/doc/quorin-tools/changelog.gz",
    };
    for (const char* module : {"__init__", "blender_mesh", "model_file", "obj_file", "palette", "zmdtool_run"}) {
        expected.push_back(std::string("share/blender/scripts/addons/io_mesh_zmd/") + module + ".py");
    }
    for (const auto& program : Programs()) {
        expected.push_back("bin/" + program);
        expected.push_back("share/man/man1/" + program + ".1.gz");
        if (program != "zeb") expected.push_back("share/bash-completion/completions/" + program);
    }
    for (const auto& path : expected) EXPECT_TRUE(fs::is_regular_file(prefix_ / path)) << path;
    for (const auto& program : Programs()) {
        const auto perms = fs::status(prefix_ / "bin" / program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    EXPECT_EQ(ReadFile(prefix_ / "share/quorin-tools/VOIDSKIFF.ZMD"), ReadFile(SOURCE / "samples/VOIDSKIFF.ZMD"));
}

// The installed editor, headless on the installed sample, draws the frame the
// built one draws.
TEST_F(Installed, EditorRunsHeadlessOnTheInstalledSample) {
    ScratchFolder work("installed-editor");
    const std::string script = "frame\next 72\nframe 3\nraw frame.raw\n";
    std::vector<std::string> frames;
    for (const fs::path& program : {prefix_ / "bin/facetine", BUILD / "facetine"}) {
        // The folder is named after the one the program lies in, "bin" for the installed editor
        // and the build folder's own name for the other, so the two runs keep their models and
        // dumps apart.
        const fs::path folder = work.root / program.parent_path().filename();
        fs::create_directories(folder);
        fs::copy_file(prefix_ / "share/quorin-tools/VOIDSKIFF.ZMD", folder / "FACETINE.ZMD");
        const auto result = RunTool({program.string(), "--headless", "--script", "-"}, folder, script);
        ASSERT_EQ(result.status, 0) << Describe(result);
        frames.push_back(ReadFile(folder / "frame.raw"));
    }
    // 320 x 200 pixels at one byte each make 64000. Checking the size first keeps two empty dumps
    // from passing as equal frames.
    ASSERT_EQ(frames[0].size(), 64000u);
    EXPECT_EQ(frames[0], frames[1]);
}

// facetine finds the sample relative to itself, so a prefix moved as a whole keeps
// working; --sample starts a model that is not there yet as the sample, and a save
// writes it under the model's own name.
TEST_F(Installed, EditorFindsTheSampleWhereverThePrefixIsMoved) {
    ScratchFolder work("moved-prefix");
    const fs::path moved = work.root / "elsewhere";
    // Copied rather than moved, because the other tests still read the shared prefix.
    fs::copy(prefix_, moved, fs::copy_options::recursive);
    const auto path = RunTool({(moved / "bin/facetine").string(), "--sample-path"}, work.root);
    EXPECT_EQ(path.status, 0) << Describe(path);
    // The first prefix still exists with its own sample, so a path fixed at install time would
    // show up here as the wrong one.
    EXPECT_EQ(path.out, (moved / "share/quorin-tools/VOIDSKIFF.ZMD").string() + "\n");

    const auto saved =
        RunTool({(moved / "bin/facetine").string(), "--headless", "--script", "-", "--sample", "my ship.zmd"},
                work.root, "frame\nflags 2\nkey 13\nframe\n");
    EXPECT_EQ(saved.status, 0) << Describe(saved);
    // The saved file must match the sample byte for byte, so loading and saving may change
    // nothing.
    EXPECT_EQ(ReadFile(work.root / "my ship.zmd"), ReadFile(SOURCE / "samples/VOIDSKIFF.ZMD"));
    // A model file that is there is edited as it is.
    filetree::WriteFile(work.root / "empty.zmd", std::string(2, '\0'));
    const auto kept =
        RunTool({(moved / "bin/facetine").string(), "--headless", "--script", "-", "--sample", "empty.zmd"}, work.root,
                "frame\nflags 2\nkey 13\nframe\n");
    EXPECT_EQ(kept.status, 0) << Describe(kept);
    // Two zero bytes are a complete model of no polygons (2 + 50 * 0 bytes). An empty model must
    // not be taken for a missing one; had the sample been loaded, the save would have left a
    // longer file.
    EXPECT_EQ(ReadFile(work.root / "empty.zmd"), std::string(2, '\0'));

    // This spoils the moved copy, so it comes after the runs that need the sample. The shared
    // prefix and the source tree keep theirs, and falling back on either would fail the checks
    // below.
    fs::remove(moved / "share/quorin-tools/VOIDSKIFF.ZMD");
    const auto gone = RunTool({(moved / "bin/facetine").string(), "--sample-path"}, work.root);
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "");
    EXPECT_NE(gone.err.find("sample model"), std::string::npos) << gone.err;
}

// Every other installed program answers as the built one does.
TEST_F(Installed, EveryProgramRunsFromThePrefix) {
    ScratchFolder work("installed-programs");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string input;
    };
    // Both programs get the same absolute path, so a path repeated in the output cannot make them
    // differ.
    const std::string sample = (prefix_ / "share/quorin-tools/VOIDSKIFF.ZMD").string();
    const std::vector<Case> cases = {
        {"zeb", {"HELLO"}, ""},
        {"zmdtool", {"info", sample}, ""},
        {"starsift", {"--data-dir", work.root.string()}, "\n"},
    };
    for (const auto& c : cases) {
        std::vector<childproc::Result> results;
        for (const fs::path& bin : {prefix_ / "bin", BUILD}) {
            std::vector<std::string> argv = {(bin / c.program).string()};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            results.push_back(RunTool(argv, work.root, c.input));
        }
        // Without this, two programs that both print nothing would count as agreeing.
        EXPECT_FALSE(results[0].out.empty()) << c.program;
        EXPECT_EQ(results[0].status, results[1].status) << c.program << "\n" << Describe(results[0]);
        EXPECT_EQ(results[0].out, results[1].out) << c.program;
    }
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
    for (const auto& program : Programs()) {
        const fs::path page = prefix_ / "share/man/man1" / (program + ".1.gz");
        const auto result = RunTool({"man", "--warnings", "-l", page.string()});
        EXPECT_EQ(result.status, 0) << program << "\n" << Describe(result);
        // Formatting warnings go to the error stream and need not change the exit status, so the
        // stream has to be empty as well.
        EXPECT_EQ(result.err, "") << program;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES"})
            EXPECT_NE(result.out.find(section), std::string::npos) << program << " has no " << section;
        EXPECT_NE(result.out.find("1.0.0"), std::string::npos) << program << " names no version";
    }
}

TEST_F(Installed, DesktopEntryIsValid) {
    const fs::path entry = prefix_ / "share/applications/facetine.desktop";
    const auto result = RunTool({"desktop-file-validate", entry.string()});
    EXPECT_EQ(result.status, 0) << Describe(result);
    EXPECT_EQ(result.out + result.err, "");
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("Exec=facetine --desktop %f"), std::string::npos);
    EXPECT_NE(text.find("Icon=facetine"), std::string::npos);
    EXPECT_NE(text.find("MimeType=model/x-zmd;"), std::string::npos);
}

// The install registers the model files' type and the editor as their program, as
// the desktop reads them: the type's globs in the prefix's MIME database, the entry
// in the applications' type cache.
TEST_F(Installed, RegistersTheModelTypeForTheEditor) {
    const std::string globs = ReadFile(prefix_ / "share/mime/globs2");
    // A glob matches in any case, so "*.zmd" takes "*.ZMD" too.
    EXPECT_NE(globs.find(":model/x-zmd:*.zmd\n"), std::string::npos) << globs;
    EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/mime/model/x-zmd.xml"));
    const std::string cache = ReadFile(prefix_ / "share/applications/mimeinfo.cache");
    EXPECT_NE(cache.find("model/x-zmd=facetine.desktop;"), std::string::npos) << cache;
}

// Completion as bash runs it: the function the file registers, asked for a word.
TEST_F(Installed, BashCompletesOptionsAndSubcommands) {
    struct Case {
        std::string program;
        std::string words;  // the command line so far; the last word is completed
        std::string expected;
    };
    std::vector<Case> cases = {
        {"zmdtool", "zmdtool imp", "import"},
        {"zmdtool", "zmdtool import in.obj out.zmd --bud", "--budget"},
        {"zmdtool", "zmdtool export a.zmd b.glb --fl", "--flip-y"},
        {"facetine", "facetine --head", "--headless"},
        {"starsift", "starsift --data", "--data-dir"},
    };
    if (fs::exists(BUILD / "starmap")) {
        // Two subcommands fit "ch", so the expected text holds both, joined by a space and in the
        // order the completion gives them.
        cases.push_back({"starmap", "starmap ch", "check chart"});
        cases.push_back({"starmap", "starmap list --format j", "json"});
        cases.push_back({"starmap", "starmap chart out.svg --pl", "--plane"});
    }
    for (const auto& c : cases) {
        const fs::path file = prefix_ / "share/bash-completion/completions" / c.program;
        // Bash splits the words itself: "zmdtool imp" gives two, so COMP_CWORD is 1, the last.
        // "complete -p" prints the registration, sed cuts the function's name from behind -F, and
        // the call fills COMPREPLY. The function gets no arguments here, so it has to work from
        // COMP_WORDS and COMP_CWORD. The file's path stands in single quotes and must not contain
        // one.
        const std::string command = "source '" + file.string() + "'; COMP_WORDS=(" + c.words +
                                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                    "fn=$(complete -p " +
                                    c.program +
                                    " | sed 's/.*-F \\([^ ]*\\).*/\\1/'); "
                                    "$fn; echo \"${COMPREPLY[*]}\"";
        const auto result = RunTool({"bash", "-c", command});
        EXPECT_EQ(result.status, 0) << Describe(result);
        EXPECT_EQ(result.out, c.expected + "\n") << c.words;
    }
}

// The package as Debian takes it: lintian has no error to report, its files are the
// installed ones under /usr, its dependencies come from the binaries, and it
// installs into and is removed from a private dpkg root without leaving a file.
TEST(Package, IsAcceptedByLintianAndInstallsAndRemovesCleanly) {
    ScratchFolder work("package");
    // cpack first runs the build tool's "preinstall" target over the whole tree (with
    // make, some five hundred processes that find nothing to do: the suite runs on a
    // finished build) and then the install scripts, which are the same whatever the
    // generator. Naming the Ninja generator, which has no such target, leaves out
    // that walk; the package is the same file for file.
    const auto built = RunTool({"cpack", "-D", "CPACK_CMAKE_GENERATOR=Ninja", "--config",
                                (BUILD / "CPackConfig.cmake").string(), "-B", work.root.string()},
                               work.root);
    ASSERT_EQ(built.status, 0) << Describe(built);
    const fs::path deb = work.root / "quorin-tools_1.0.0_amd64.deb";
    ASSERT_TRUE(fs::exists(deb));

    const auto lint = RunTool({"lintian", "--fail-on", "error", deb.string()});
    EXPECT_EQ(lint.status, 0) << Describe(lint);
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;

    // The model type's description is in the package; the database made from it is
    // not (dpkg's triggers make it where the package is installed).
    const auto contents = RunTool({"dpkg-deb", "-c", deb.string()});
    EXPECT_NE(contents.out.find("./usr/share/mime/packages/facetine.xml\n"), std::string::npos) << contents.out;
    EXPECT_EQ(contents.out.find("./usr/share/mime/globs2"), std::string::npos) << contents.out;
    EXPECT_EQ(contents.out.find("mimeinfo.cache"), std::string::npos) << contents.out;

    const auto depends = RunTool({"dpkg-deb", "-f", deb.string(), "Depends"});
    EXPECT_NE(depends.out.find("libsdl2"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;

    const fs::path root = work.root / "root";
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    filetree::WriteFile(root / "var/lib/dpkg/status", "");
    const std::string rootOption = "--root=" + root.string();
    const auto installed =
        RunTool({"dpkg", rootOption, "--force-depends", "--force-not-root", "--log=/dev/null", "-i", deb.string()});
    ASSERT_EQ(installed.status, 0) << Describe(installed);
    for (const auto& program : Programs()) EXPECT_TRUE(fs::is_regular_file(root / "usr/bin" / program)) << program;
    EXPECT_TRUE(fs::is_regular_file(root / "usr/share/quorin-tools/VOIDSKIFF.ZMD"));
    // The Blender add-on where Debian's Blender looks for the add-ons of the system.
    EXPECT_TRUE(fs::is_regular_file(root / "usr/share/blender/scripts/addons/io_mesh_zmd/__init__.py"));
    EXPECT_EQ(RunTool({"dpkg-deb", "-f", deb.string(), "Suggests"}).out, "blender\n");

    const auto removed =
        RunTool({"dpkg", rootOption, "--force-not-root", "--log=/dev/null", "--purge", "quorin-tools"});
    ASSERT_EQ(removed.status, 0) << Describe(removed);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (!entry.is_directory() && !name.starts_with("var/lib/dpkg/")) left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << (left.empty() ? "" : left[0]);
}

}  // namespace
