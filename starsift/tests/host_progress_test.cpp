#include "starsift/host/host_progress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/terminal_process.h"

using starsift::DoneLine;
using starsift::HostFileServices;
using starsift::ProgressClock;
using starsift::ProgressHooks;
using starsift::ProgressLine;
using starsift::RunScanner;
using starsift::ScannerIo;
using starsift::SearchProgress;
using starsift::TerminalProgress;

namespace {

using namespace scan_fixture;

SearchProgress Progress(uint64_t done, uint64_t total, int32_t found, int32_t stars) {
    SearchProgress p;
    p.sectors_done = done;
    p.sectors_total = total;
    p.stars_found = found;
    p.stars_total = stars;
    return p;
}

TEST(ProgressLine, ShowsShareSectorsStarsAndTimeLeft) {
    struct Case {
        SearchProgress p;
        double seconds;
        const char* line;
    };
    const Case cases[] = {
        {Progress(0, 1000000, 0, 500), 0.3,
         "[....................]   0%  0/1.00M sectors  0 of 500 stars found  time left unknown"},
        {Progress(250000, 1000000, 120, 500), 2.0,
         "[#####...............]  25%  250k/1.00M sectors  120 of 500 stars found  6 s left"},
        // Just above a tenth: 30 s so far, 270 s to go.
        {Progress(3518119760627, 35181197606263, 0, 1), 30.0,
         "[##..................]  10%  3.52T/35.2T sectors  0 of 1 stars found  4 min 30 s left"},
        // 7200 times as much to go as done in the first second.
        {Progress(1000, 7201000, 1, 2), 1.0,
         "[....................]   0%  1.00k/7.20M sectors  1 of 2 stars found  2 h 0 min left"},
        {Progress(999, 999, 2, 2), 5.0, "[####################] 100%  999/999 sectors  2 of 2 stars found  0 s left"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.p, c.seconds), c.line);
}

TEST(ProgressLine, DoneLineSaysHowManyWereFoundAndHowManyLieOutside) {
    EXPECT_EQ(DoneLine(400, 400, 151.2),
              "search done in 2 min 31 s: 400 of 800 stars found in the box, 400 lie outside it");
    EXPECT_EQ(DoneLine(1, 0, 0.4), "search done in 0 s: 1 of 1 star found in the box, 0 lie outside it");
    EXPECT_EQ(DoneLine(0, 1, 3.0), "search done in 3 s: 0 of 1 star found in the box, 1 lies outside it");
}

// Everything the terminal side of a pseudo terminal has received so far: at least
// want bytes (waited for), then whatever else is there. The bars are written on
// this thread, and a pseudo terminal hands what was written on to a look at its
// other side at once, so nothing more can come later.
std::string Drain(int master, size_t want = 0) {
    std::string got;
    char buffer[512];
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, got.size() < want ? 10000 : 0) <= 0) return got;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return got;
        got.append(buffer, size_t(n));
    }
}

TEST(TerminalProgress, DrawsOnlyOnATerminalAfterAQuarterSecondAndClearsOnce) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const ProgressHooks none = TerminalProgress(pipe_fds[1]);
    EXPECT_FALSE(none.show);
    EXPECT_FALSE(none.clear);
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    int master = -1, terminal = -1;
    ASSERT_TRUE(terminal::OpenPseudoTerminal(master, terminal));
    double now = 1000.0;
    const ProgressHooks bar = TerminalProgress(terminal, "", [&now] { return now; });
    ASSERT_TRUE(bar.show);
    ASSERT_TRUE(bar.clear);
    const SearchProgress p = Progress(0, 1000000, 0, 3);
    bar.show(p);  // the search has just begun: nothing yet
    now += 0.24;
    bar.show(p);  // not yet a quarter of a second
    bar.clear();  // nothing drawn, nothing to clear
    EXPECT_EQ(Drain(master), "");
    now += 0.01;
    bar.show(p);
    now += 0.09;
    bar.show(p);  // again within a tenth of a second: not redrawn
    std::string drawn = "\r";
    drawn += ProgressLine(p, 0.25);
    drawn += "\x1b[K";
    EXPECT_EQ(Drain(master, drawn.size()), drawn);
    now += 0.01;
    const SearchProgress later = Progress(500000, 1000000, 1, 3);
    bar.show(later);  // a tenth of a second after the last bar: redrawn
    std::string again = "\r";
    again += ProgressLine(later, 0.35);
    again += "\x1b[K";
    EXPECT_EQ(Drain(master, again.size()), again);
    bar.clear();
    bar.clear();
    EXPECT_EQ(Drain(master), "\r\x1b[K");  // waited out: a second clear would show here
    close(terminal);
    close(master);
}

TEST(TerminalProgress, HeadingBeforeTheFirstBarAndALineThatStaysAtTheEnd) {
    int master = -1, terminal = -1;
    ASSERT_TRUE(terminal::OpenPseudoTerminal(master, terminal));
    // A search too short for a bar ends without a word.
    double now = 50.0;
    const ProgressClock clock = [&now] { return now; };
    const ProgressHooks quick = TerminalProgress(terminal, "searching the box", clock);
    quick.show(Progress(0, 10, 0, 3));
    now += 0.2;
    quick.clear();
    quick.done(2, 1);
    EXPECT_EQ(Drain(master), "");

    const ProgressHooks bar = TerminalProgress(terminal, "searching the box", clock);
    const SearchProgress p = Progress(0, 1000000, 0, 3);
    bar.show(p);
    now += 0.3;
    bar.show(p);
    std::string drawn = "\rsearching the box\x1b[K\r\n";  // the terminal adds the CR
    drawn += ProgressLine(p, 0.3);
    drawn += "\x1b[K";
    EXPECT_EQ(Drain(master, drawn.size()), drawn);
    bar.clear();
    EXPECT_EQ(Drain(master, 4), "\r\x1b[K");
    now += 0.15;
    bar.show(p);  // drawn again: no second heading
    std::string redrawn = "\r";
    redrawn += ProgressLine(p, 0.45);
    redrawn += "\x1b[K";
    EXPECT_EQ(Drain(master, redrawn.size()), redrawn);
    now += 151.0;
    bar.done(2, 1);
    const std::string done = "\rsearch done in 2 min 31 s: 2 of 3 stars found in the box, 1 lies outside it\x1b[K\r\n";
    EXPECT_EQ(Drain(master, done.size()), done);
    bar.clear();  // the last line stays
    EXPECT_EQ(Drain(master), "");
    close(terminal);
    close(master);
}

// The run clears the bar before every piece of console text and at the end of
// the search, so no console line is ever written over a bar.
TEST(TerminalProgress, RunClearsTheBarBeforeConsoleTextAndAtTheEnd) {
    class Log : public std::stringbuf {
    public:
        std::string events;
        int sync() override {
            if (!str().empty()) events += "O";
            str("");
            return 0;
        }
    };
    TempDir dir;
    WriteFile(dir / "STARMAP.BIN",
              StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD, VEKEL_RECORD, Record(0.5, "Half")}));
    HostFileServices files;
    Log log;
    std::ostream console(&log);
    ScannerIo io{files, console, [] {}, {}};
    io.threads = 2;
    bool shown = false;
    io.progress.show = [&](const SearchProgress&) {
        log.pubsync();
        log.events += "S";
        shown = true;
    };
    io.progress.clear = [&] {
        log.pubsync();
        log.events += shown ? "C" : "c";
        shown = false;
    };
    int dones = 0, found_stars = -1, stars_not_found = -1;
    io.progress.done = [&](int32_t found, int32_t not_found) {
        ++dones;
        found_stars = found;
        stars_not_found = not_found;
        log.pubsync();
        log.events += 'D';
    };
    ASSERT_EQ(RunScanner({"0", "0", "0", "60", "60", "60"}, dir.str(), io), 0);
    const std::string& e = log.events;
    // Once, after the last bar, with the stars found and not found of the counts.
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(found_stars, 2);  // ABC and Deneb Far; Nowhere, Vekel Prime and Half lie outside
    EXPECT_EQ(stars_not_found, 3);
    EXPECT_EQ(e.find('S', e.find('D')), std::string::npos) << e;
    EXPECT_NE(e.find('S'), std::string::npos);
    for (size_t at = e.find('S'); at != std::string::npos; at = e.find('S', at + 1)) {
        const size_t next = e.find_first_not_of('S', at);
        ASSERT_NE(next, std::string::npos) << e;
        EXPECT_TRUE(e[next] == 'C' || e[next] == 'D') << "console text over the bar: " << e;
    }
}

}  // namespace
