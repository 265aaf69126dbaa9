// build/starmap as a user runs it: over the files a real scan left, over damaged
// files, read-only folders, and command lines it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "quorin_version.h"
#include "starmap/tests/map_fixture.h"
#include "starmap/tests/synth_files.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace fs = std::filesystem;

namespace {

// Runs the program with folder as the child's folder, so relative names such as chart.svg lead
// there. By default QUORIN_DATA_DIR is given without a value; a test that wants the data folder
// taken from the environment passes its own env.
childproc::Result Starmap(const std::vector<std::string>& args, const fs::path& folder, bool obey_permissions = false,
                          std::vector<std::pair<std::string, std::optional<std::string>>> env = {
                              {"QUORIN_DATA_DIR", {}}}) {
    childproc::Options o;
    o.argv = {STARMAP_PROGRAM};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.folder = folder;
    o.environment = std::move(env);
    o.obeyFilePermissions = obey_permissions;
    return childproc::Run(o);
}

// A data folder with the try-out map, scanned by the real scanner.
class ScannedFolder : public ::testing::Test {
protected:
    // The map must be on disk before the scanner runs, and the scan must be over before a test
    // looks at the result files. The 100 stars in range and 100 out of range that the scanner
    // prints are the 100 found and 100 without a position that check is expected to count. A fatal
    // failure here keeps the test body from running on a scan that went wrong.
    void SetUp() override {
        map = MakeSyntheticStarMap(synth_files::TryOutOptions());
        data = folder.root / "data";
        fs::create_directories(data);
        filetree::WriteFile(data / "STARMAP.BIN", std::string(map.bytes.begin(), map.bytes.end()));
        childproc::Options scan;
        scan.argv = {STARSIFT_PROGRAM, "--data-dir", data.string()};
        scan.input = "\n";
        const childproc::Result r = childproc::Run(scan, std::chrono::seconds(300));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.out.find("100 IN RANGE\n100 OUT OF RANGE\n"), std::string::npos);
    }

    // Star rows of the listing as "star|name|slot|x|y|z|line", as the generator
    // says they must be after the scan.
    std::string ExpectedStarRows() const {
        std::string rows;
        for (size_t k = 0; k < map.stars.size(); ++k) {
            const SynthStar& s = map.stars[k];
            rows += std::to_string(k) + "|" + s.name + "|";
            // A star that is not inside has placeholders for slot and line and nothing between the
            // bars for x, y and z, as in 7|name|placeholder||||placeholder.
            if (s.inside)
                rows += "found|" + std::to_string(s.position.px) + "|" + std::to_string(s.position.py) + "|" +
                        std::to_string(s.position.pz) + "|found\n";
            else rows += "placeholder||||placeholder\n";
        }
        return rows;
    }

    // The data folder lies one level below this root. Listings and charts go into the root, so the
    // tree of the data folder can be compared before and after.
    filetree::ScratchFolder folder{"starmap-program"};
    fs::path data;
    SynthMap map;
};

// Reads a listing with Python's own csv or json module and prints its star rows
// as star|name|slot|x|y|z|line, then the number of records.
constexpr const char* READ_LISTING = R"(
import csv, json, sys
path, form = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8', newline='').read()
if form == 'csv':
    rows = list(csv.DictReader(text.splitlines(keepends=True)))
    cell = lambda v: v
else:
    rows = json.loads(text)['records']
    cell = lambda v: '' if v is None else str(v)
for r in rows:
    if cell(r['star']) != '':
        print('|'.join(cell(r[c]) for c in ('star', 'name', 'slot', 'x', 'y', 'z', 'line')))
print(len(rows))
)";

TEST_F(ScannedFolder, ACleanRunsFilesAreInStepAndListedAsTheScanLeftThem) {
    const filetree::Tree before = filetree::ReadTree(data);
    const childproc::Result check = Starmap({"--data-dir", data.string(), "check"}, folder.root);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "in step: 200 stars, 100 found, 100 without a position\n");
    EXPECT_EQ(check.err, "");

    // The map is four bytes of data_end and 32 bytes per record, so this counts stars and other
    // records alike, as does the last line that READ_LISTING prints.
    const size_t records = (map.bytes.size() - 4) / 32;
    for (const char* format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const childproc::Result list = Starmap({"list", "--format", format, "--data-dir", data.string()}, folder.root);
        ASSERT_EQ(list.status, 0) << list.err;
        filetree::WriteFile(folder.root / "listing", list.out);
        childproc::Options python;
        // Python's own parsers read the listing, so wrong CSV quoting or invalid JSON fails here.
        // The script turns a JSON null into the empty text that a CSV cell has, which lets one
        // expected text serve both formats.
        python.argv = {"/usr/bin/python3", "-c", READ_LISTING, (folder.root / "listing").string(), format};
        const childproc::Result read = childproc::Run(python);
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, ExpectedStarRows() + std::to_string(records) + "\n");
    }
    // Here the data folder comes from the environment alone, with no --data-dir.
    const childproc::Result text = Starmap({"list"}, folder.root, false, {{"QUORIN_DATA_DIR", data.string()}});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(size_t(std::count(text.out.begin(), text.out.end(), '\n')), records + 1);
    EXPECT_NE(text.out.find(map.stars[0].name), std::string::npos);

    for (const char* chart : {"chart.svg", "chart.png", "chart.html"}) {
        const childproc::Result r = Starmap({"--data-dir", data.string(), "chart", chart, "--names", "--box", "3797120",
                                             "4352112", "-925018", "100", "100", "100"},
                                            folder.root);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(folder.root / chart), 1000u);
    }
    EXPECT_EQ(filetree::ReadTree(data), before);  // nothing in the data folder changed
}

TEST_F(ScannedFolder, ReadOnlyDataFolderIsReadAndLeftAlone) {
    for (const char* name : {"STARMAP.BIN", "STARMAP2.BIN", "STARMAP.TXT"})
        fs::permissions(data / name, fs::perms::owner_read);
    // The execute bit is needed to open the files in the folder, and without the write bit nothing
    // can be created there. Permission bits do not stop root, hence the true for
    // obeyFilePermissions in the runs below.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    const filetree::Tree before = filetree::ReadTree(data);
    EXPECT_EQ(Starmap({"--data-dir", data.string(), "check"}, folder.root, true).status, 0);
    EXPECT_EQ(Starmap({"--data-dir", data.string(), "list", "--format", "json"}, folder.root, true).status, 0);
    // The relative name leads to folder.root, which is still writable, so this chart succeeds.
    EXPECT_EQ(Starmap({"--data-dir", data.string(), "chart", "out.png"}, folder.root, true).status, 0);
    // A chart cannot be written into the read-only folder: said so, nothing left there.
    const childproc::Result r =
        Starmap({"--data-dir", data.string(), "chart", (data / "out.svg").string()}, folder.root, true);
    EXPECT_EQ(r.status, 1);
    // rfind from position 0 tests for a prefix; the reason that follows the colon is left open.
    EXPECT_EQ(r.err.rfind("starmap: cannot create " + (data / "out.svg").string() + ": ", 0), 0u) << r.err;
    EXPECT_EQ(filetree::ReadTree(data), before);
}

TEST_F(ScannedFolder, DamagedFilesGiveOneLinePerProblemAndStatusOne) {
    // STARMAP2.BIN cut inside star 150's slot, and a line of star 3 changed.
    fs::resize_file(data / "STARMAP2.BIN", 150 * 44 + 20);
    std::string lines = filetree::ReadFile(data / "STARMAP.TXT");
    // Lines are 62 bytes, so 3 * 62 = 186 is the first byte of star 3's line, where its name
    // starts. Its slot is whole, so the line no longer fits what the slot gives.
    lines[3 * 62] = '#';
    filetree::WriteFile(data / "STARMAP.TXT", lines);
    const childproc::Result r = Starmap({"--data-dir", data.string(), "check"}, folder.root);
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    // One line for star 3, one for the cut slot of star 150, one for each of the 49 stars 151 to
    // 199, and the count at the end, which itself says 51. The stars without a whole slot add no
    // line problems, as their lines are still ones the scanner writes for them.
    ASSERT_EQ(out.size(), 1 + 1 + 49 + 1u);
    EXPECT_EQ(out[0].rfind("star 3 \"" + map.stars[3].name + "\": line \"#", 0), 0u) << out[0];
    EXPECT_EQ(out[1], "star 150 \"" + map.stars[150].name + "\": STARMAP2.BIN ends inside its slot (20 of 44 bytes)");
    EXPECT_EQ(out[2], "star 151 \"" + map.stars[151].name + "\": no slot in STARMAP2.BIN");
    EXPECT_EQ(out.back(), "51 problems in 200 stars");
}

// One scratch folder serves the whole test, so the steps remove what they put there before the
// next one runs, and the last line checks that nothing is left.
TEST(StarmapProgram, CommandLinesItCannotReadAndMissingFiles) {
    filetree::ScratchFolder folder("starmap-args");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err_start;
    };
    // Status 2 stands for a command line that cannot be read and 1 for a file that cannot. The
    // file cases need a folder without STARMAP.BIN, so the table has to run before one is made
    // below.
    const Case cases[] = {
        {{"--version"}, 0, "starmap " QUORIN_VERSION "\n", ""},
        {{}, 2, "", "starmap: a command is needed: list, check or chart\nusage: starmap"},
        {{"draw"}, 2, "", "starmap: unknown command draw\n"},
        {{"list", "--format", "xml"}, 2, "", "starmap: --format takes text, csv or json, not xml\n"},
        {{"check", "--format", "csv"}, 2, "", "starmap: --format belongs to list\n"},
        {{"list", "--names"}, 2, "", "starmap: --names belongs to chart\n"},
        {{"chart"}, 2, "", "starmap: chart needs one picture file"},
        {{"chart", "map.txt"}, 2, "", "starmap: the chart's file name ends in .svg, .png or .html: map.txt\n"},
        {{"chart", "a.svg", "--size", "10", "800"},
         2,
         "",
         "starmap: --size takes two whole numbers from 64 to 16384\n"},
        {{"chart", "a.svg", "--box", "1", "2"}, 2, "", "starmap: --box needs six values"},
        {{"--data-dir"}, 2, "", "starmap: --data-dir needs a value\n"},
        {{"check"}, 1, "", "starmap: cannot read STARMAP.BIN: No such file or directory\n"},
        {{"--data-dir", "nowhere", "list"}, 1, "", "starmap: cannot read nowhere/STARMAP.BIN: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const childproc::Result r = Starmap(c.args, folder.root);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    }
    // Something else in a file's place is refused at once, a FIFO included.
    ASSERT_EQ(::mkfifo((folder.root / "STARMAP.BIN").c_str(), 0644), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a program
    // that simply opened it would hang instead of refusing it.
    const childproc::Result fifo = Starmap({"check"}, folder.root);
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "starmap: cannot read STARMAP.BIN: is no regular file\n");
    fs::remove(folder.root / "STARMAP.BIN");
    fs::create_directory(folder.root / "STARMAP2.BIN");
    // Four zero bytes serve as a map without records, enough for the program to get as far as the
    // folder in the place of STARMAP2.BIN.
    filetree::WriteFile(folder.root / "STARMAP.BIN", std::string(4, '\0'));
    const childproc::Result dir = Starmap({"list"}, folder.root);
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.err, "starmap: cannot read STARMAP2.BIN: is a folder\n");
    fs::remove_all(folder.root / "STARMAP2.BIN");
    fs::remove(folder.root / "STARMAP.BIN");

    // A map cut inside a record its data end counts is refused by every command;
    // bytes after the data end are no records and are left alone.
    const map_fixture::Bytes two = map_fixture::Record(1.0, "Alpha") + map_fixture::Record(2.0, "Beta");
    struct Cut {
        map_fixture::Bytes map;
        bool refused;
    };
    // Records are numbered from 0: 4 + 2 * 32 = 68 bytes hold the data end and two whole records,
    // and ten more bytes begin record 2, while the data end 4 + 3 * 32 = 100 counts three.
    const std::string refusal =
        "starmap: STARMAP.BIN is cut short: it ends 10 bytes into record 2, which its data end 100 counts among its "
        "records; a map holds whole 32-byte records\n";
    // Only a cut within a counted record is refused. Ten bytes after the data end 68 are ignored,
    // and a file that ends at 68 under a data end of 100 gives its two whole records.
    const Cut cuts[] = {
        {map_fixture::Le32(4 + 3 * 32) + two + map_fixture::Bytes(10, 'x'), true},
        {map_fixture::Le32(4 + 2 * 32) + two + map_fixture::Bytes(10, 'x'), false},  // after the data end
        {map_fixture::Le32(4 + 3 * 32) + two, false},                                // ends between records
    };
    for (const Cut& c : cuts) {
        filetree::WriteFile(folder.root / "STARMAP.BIN", c.map);
        // Without result files check finds problems (status 1); list and chart work.
        struct Command {
            std::vector<std::string> args;
            int status;
            std::string shows;  // on standard output
        };
        for (const Command& command : {Command{{"list"}, 0, "Beta"}, Command{{"check"}, 1, "problems in 2 stars\n"},
                                       Command{{"chart", "cut.svg"}, 0, ""}}) {
            SCOPED_TRACE(command.args[0] + " of " + std::to_string(c.map.size()) + " bytes");
            const childproc::Result r = Starmap(command.args, folder.root);
            EXPECT_EQ(r.status, c.refused ? 1 : command.status);
            // The problems that check finds go to standard output, so for an accepted map the
            // error output stays empty even at status 1.
            EXPECT_EQ(r.err, c.refused ? refusal : "");
            if (c.refused) EXPECT_EQ(r.out, "");
            else EXPECT_NE(r.out.find(command.shows), std::string::npos) << r.out;
        }
        // Removing a file that does not exist is no error, so this also works when the map was
        // refused and no chart was made.
        fs::remove(folder.root / "cut.svg");
    }
    fs::remove(folder.root / "STARMAP.BIN");

    // --help wins over the command beside it: the folder holds no map by now, and still the status
    // is 0.
    const childproc::Result help = Starmap({"check", "--help"}, folder.root);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: starmap [--data-dir DIR] list [--format text|csv|json]\n", 0), 0u);
    // An empty tree also shows that the chart commands refused above, such as those naming a.svg,
    // left no file behind.
    EXPECT_EQ(filetree::ReadTree(folder.root), filetree::Tree{});
}

}  // namespace
