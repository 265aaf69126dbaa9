/*
 * Draws the search's progress on a terminal through three hooks that share one Bar. Calls to show
 * start the clock and redraw the line at a limited rate, clear wipes it, and done replaces it with
 * the closing line. The shared_ptr held by the hooks keeps the Bar alive after TerminalProgress
 * returns. ProgressLine and DoneLine only build text.
 */
#include "starsift/host/host_progress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace starsift {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FIRST_DRAW_SECONDS = 0.25;
constexpr double REDRAW_SECONDS = 0.1;
constexpr int BAR_WIDTH = 20;

struct Bar {
    int fd = -1;
    bool started = false;
    bool drawn = false;
    bool headed = false;  // the first bar was drawn, after the heading
    Clock::time_point start, last;

    void Write(const std::string& text) const {
        // A write may take only part of the text, so the rest is sent in further calls. Any error
        // but EINTR drops the remainder, as a lost bar must not stop the search.
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += size_t(n);
        }
    }
};

// 35181197606263 as "35.2T": three digits and a unit.
std::string Short(uint64_t n) {
    const char* units = " kMGTPE";
    double v = double(n);
    int u = 0;
    // The limit is 999.5 because a larger value would round to four digits: 999600 becomes 1.00M,
    // not 1000k. Stopping at 6 keeps u inside units.
    while (v >= 999.5 && u < 6) {
        v /= 1000.0;
        ++u;
    }
    char text[16];
    if (u == 0) std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
    else std::snprintf(text, sizeof text, v < 9.95 ? "%.2f%c" : (v < 99.5 ? "%.1f%c" : "%.0f%c"), v, units[u]);
    return text;
}

std::string Duration(double seconds) {
    char text[32];
    // Rounded before the unit is chosen, so 59.6 gives "1 min 0 s" and not "60 s". From an hour on
    // the seconds are dropped: 3725 gives "1 h 2 min".
    const long s = long(seconds + 0.5);
    if (s < 60) std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600) std::snprintf(text, sizeof text, "%ld min %ld s", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld h %ld min", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace

std::string ProgressLine(const SearchProgress& p, double seconds) {
    // With 25 of 100 sectors done after 30 seconds, share is 0.25: five # and fifteen dots, 25%,
    // and 30 * 0.75 / 0.25 = 90 seconds, shown as "1 min 30 s left".
    const double share = p.sectors_total > 0 ? double(p.sectors_done) / double(p.sectors_total) : 1.0;
    const int filled = std::clamp(int(share * BAR_WIDTH), 0, int(BAR_WIDTH));
    std::string line = "[";
    line.append(size_t(filled), '#');
    line.append(size_t(BAR_WIDTH - filled), '.');
    line += "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", int(share * 100.0));
    line += percent;
    line += "  " + Short(p.sectors_done) + "/" + Short(p.sectors_total) + " sectors  ";
    line += std::to_string(p.stars_found) + " of " + std::to_string(p.stars_total) + " stars found  ";
    // With no sector done there is no speed to estimate from, and share could be a zero divisor.
    if (p.sectors_done == 0) line += "time left unknown";
    else line += Duration(seconds * (1.0 - share) / share) + " left";
    return line;
}

std::string DoneLine(int32_t found, int32_t not_found, double seconds) {
    // Built by appends: GCC 12 warns falsely (-Wrestrict) on chains of temporaries.
    std::string line = "search done in ";
    line += Duration(seconds);
    line += ": ";
    line += std::to_string(found);
    line += " of ";
    line += std::to_string(found + not_found);
    line += found + not_found == 1 ? " star found in the box, " : " stars found in the box, ";
    line += std::to_string(not_found);
    line += not_found == 1 ? " lies outside it" : " lie outside it";
    return line;
}

ProgressHooks TerminalProgress(int fd, const std::string& heading) {
    ProgressHooks hooks;
    if (!isatty(fd)) return hooks;
    const auto bar = std::make_shared<Bar>();
    bar->fd = fd;
    hooks.show = [bar, heading](const SearchProgress& p) {
        const Clock::time_point now = Clock::now();
        // The clock starts at the first call to show, so time between making the hooks and that
        // call is not counted.
        if (!bar->started) {
            bar->started = true;
            bar->start = now;
        }
        const double seconds = std::chrono::duration<double>(now - bar->start).count();
        if (seconds < FIRST_DRAW_SECONDS) return;
        // After clear, drawn is false, so the next call redraws at once without waiting out the
        // interval.
        if (bar->drawn && std::chrono::duration<double>(now - bar->last).count() < REDRAW_SECONDS) return;
        std::string line = "\r";
        // The heading ends with a newline and so stays above the bar, which is redrawn on its own
        // line. The escape code erases what a longer earlier line left behind.
        if (!bar->headed && !heading.empty()) line += heading + "\x1b[K\n";
        bar->headed = true;
        line += ProgressLine(p, seconds);
        line += "\x1b[K";
        bar->Write(line);
        bar->drawn = true;
        bar->last = now;
    };
    hooks.clear = [bar] {
        if (!bar->drawn) return;
        bar->Write("\r\x1b[K");
        bar->drawn = false;
    };
    hooks.done = [bar](int32_t found, int32_t not_found) {
        // Tests headed rather than drawn, because clear may have wiped the bar just before.
        if (!bar->headed) return;  // too short for a bar
        const double seconds = std::chrono::duration<double>(Clock::now() - bar->start).count();
        std::string line = "\r";
        line += DoneLine(found, not_found, seconds);
        line += "\x1b[K\n";
        bar->Write(line);
        bar->drawn = false;
    };
    return hooks;
}

}  // namespace starsift
