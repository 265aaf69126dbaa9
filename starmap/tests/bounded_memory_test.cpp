// build/starmap on a 10 GiB star map (sparse: it takes no disk space) under an
// address-space limit of 256 MiB: list in all its forms, check and the chart in
// all its formats work, reading only what the records need. The map holds more
// found stars than a chart draws one by one, so the chart shows their density.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "starmap/tests/map_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "testsupport/sanitized.h"

namespace fs = std::filesystem;
using testsupport::SANITIZED;

namespace {

constexpr int64_t MAP_BYTES = int64_t(10) << 30;
constexpr int64_t ADDRESS_LIMIT = int64_t(256) << 20;
constexpr int32_t RECORDS = 1000000;  // up to data_end; the rest of the 10 GiB lies beyond it
constexpr int32_t STARS = 150000;     // the first records; all found, more than a chart draws as dots
constexpr int32_t OTHERS_EVERY = 7;   // every 7th of them no star

// A data folder: STARMAP.BIN of 10 GiB, its data_end after RECORDS records, the
// first of them stars found at positions spread over the plane, with their slots
// and lines; the other records zero bytes (no stars).
void WriteBigMap(const fs::path& data, int64_t& stars) {
    using namespace map_fixture;
    fs::create_directories(data);
    Bytes records, slots, lines;
    stars = 0;
    for (int32_t i = 0; i < STARS; ++i) {
        if (i % OTHERS_EVERY == 3) {
            records += Record(0.5, "Gate" + std::to_string(i), 'P');
            continue;
        }
        const std::string name = "Star" + std::to_string(i);
        const int32_t x = 3700000 + int32_t(int64_t(i) * 7919 % 200000),
                      y = -4300000 - int32_t(int64_t(i) * 104729 % 100000),
                      z = -900000 + int32_t(int64_t(i) * 15485863 % 300000);
        records += Record(Id(x, y, z), name);
        slots += Slot(x, y, z, NameBytes(name));
        lines += Line(name + "," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
        ++stars;
    }
    const int fd = ::open((data / "STARMAP.BIN").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const Bytes head = Le32(4 + 32 * RECORDS) + records;
    ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
    ASSERT_EQ(::ftruncate(fd, MAP_BYTES), 0);
    ::close(fd);
    filetree::WriteFile(data / "STARMAP2.BIN", slots);
    filetree::WriteFile(data / "STARMAP.TXT", lines);
}

// starmap started with its standard output into out (a file or /dev/null) under
// the limit. The runs only read the map, so they may all go at once.
childproc::Started Limited(const fs::path& data, const std::string& command, const std::string& out) {
    childproc::Options o;
    o.argv = {"/bin/sh",       "-c",          "exec \"$0\" --data-dir \"$1\" " + command + " > \"$2\"",
              STARMAP_PROGRAM, data.string(), out};
    o.folder = data.parent_path();
    // A sanitizer's shadow memory needs far more address space than the limit:
    // there the same runs go without it.
    o.addressSpaceLimit = SANITIZED ? -1 : ADDRESS_LIMIT;
    return childproc::Start(o);
}

childproc::Result Finished(childproc::Started& run) { return childproc::Finish(run, std::chrono::seconds(600)); }

TEST(StarmapBoundedMemory, ATenGibibyteMapIsListedCheckedAndChartedIn256MiB) {
    filetree::ScratchFolder box("starmap-memory");
    const fs::path data = box.root / "data";
    int64_t stars = 0;
    WriteBigMap(data, stars);
    ASSERT_EQ(int64_t(fs::file_size(data / "STARMAP.BIN")), MAP_BYTES);

    // The check, the listings in every form (one line or element per record up to
    // data_end) and the chart in every format, all started at once.
    const fs::path checked = box.root / "check.txt";
    childproc::Started check = Limited(data, "check", checked.string());
    const fs::path listing = box.root / "listing";
    const char* const formats[] = {"text", "csv", "json"};
    childproc::Started lists[std::size(formats)];
    for (size_t k = 0; k < std::size(formats); ++k) {
        lists[k] = Limited(data, std::string("list --format ") + formats[k],
                           formats[k] == std::string("json") ? listing.string() : "/dev/null");
    }
    const char* const charts[] = {"chart.png", "chart.svg", "chart.html"};
    childproc::Started drawn[std::size(charts)];
    for (size_t k = 0; k < std::size(charts); ++k)
        drawn[k] = Limited(data, "chart " + (box.root / charts[k]).string() + " --names --size 1200 900", "/dev/null");

    childproc::Result r = Finished(check);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filetree::ReadFile(checked), "in step: " + std::to_string(stars) + " stars, " + std::to_string(stars) +
                                               " found, 0 without a position\n");

    for (size_t k = 0; k < std::size(formats); ++k) {
        SCOPED_TRACE(formats[k]);
        r = Finished(lists[k]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    const std::string json = filetree::ReadFile(listing);
    EXPECT_NE(json.find("\"stars\": " + std::to_string(stars) + ",\n"), std::string::npos);
    EXPECT_NE(json.find("{\"record\": " + std::to_string(RECORDS - 1) + ", "), std::string::npos);
    EXPECT_EQ(json.find("{\"record\": " + std::to_string(RECORDS) + ", "), std::string::npos);
    EXPECT_TRUE(json.ends_with("}\n  ]\n}\n"));
    fs::remove(listing);

    const std::string title =
        std::to_string(stars) + " of " + std::to_string(stars) + " stars found, plane XZ, drawn as their density";
    for (size_t k = 0; k < std::size(charts); ++k) {
        SCOPED_TRACE(charts[k]);
        const fs::path out = box.root / charts[k];
        r = Finished(drawn[k]);
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(fs::exists(out));
        const std::string bytes = filetree::ReadFile(out);
        if (out.extension() == ".png") {
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        }
        if (out.extension() == ".html") {
            EXPECT_NE(bytes.find(title), std::string::npos);
            EXPECT_NE(bytes.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
        }
        if (out.extension() == ".svg") {
            EXPECT_NE(bytes.find("<image"), std::string::npos);
        }
    }
}

}  // namespace
