/*
 * Prints what a run with the given arguments would do, without searching. PrintPlan turns the
 * arguments into settings, shows the box and its sector extents, and notes each argument that is
 * read as something other than its plain text. It then has TallyStars go through the star map with
 * the same ForEachStar and DecideStar as the real walk, over files opened read-only. The
 * identifiers gathered there go to EstimateSearch, whose answer gives the engine, thread and time
 * lines.
 */
#include "starsift/run/scan_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "files/terminal_text.h"
#include "starsift/fast/batch_search.h"
#include "starsift/run/scanner_run.h"
#include "starsift/fast/search_box.h"
#include "starsift/run/star_map_walk.h"

namespace starsift {

namespace {

// In the order of the arguments: ArgumentNotes indexes this by argument position, and takes
// positions 3 and up as ranges.
const char* const ARGUMENT_NAMES[] = {"x_origin", "y_origin", "z_origin", "x_range", "y_range", "z_range"};

// The value the text says as a plain decimal number: an optional sign and digits,
// nothing else, within 64 bits. False for anything else.
bool PlainNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    // A lone sign has no digits and is no number.
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // strtoll reports overflow through errno and leaves it alone on success, so an old error must
    // be cleared first. Twenty nines, for example, set ERANGE and give false.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

// From a minute up to three days the casts drop the fraction rather than round it: 75.9 gives "1
// min 15 s", 3725 gives "1 h 2 min".
std::string Duration(double seconds) {
    char text[48];
    if (seconds < 0.05) return "under 0.1 s";
    if (seconds < 60) std::snprintf(text, sizeof text, "%.1f s", seconds);
    else if (seconds < 3600) std::snprintf(text, sizeof text, "%ld min %ld s", long(seconds) / 60, long(seconds) % 60);
    else if (seconds < 86400 * 3)
        std::snprintf(text, sizeof text, "%ld h %ld min", long(seconds / 3600), long(seconds / 60) % 60);
    else std::snprintf(text, sizeof text, "%.0f days", seconds / 86400);
    return text;
}

// The extent of one axis, from its first sector's coordinate to its last's. A range counts
// sectors, so 10 of them span 9 steps of SECTOR_SIZE; the sum is made in 64 bits because it can
// pass the 32-bit limit. With `negate` the signs flip and the ends change places to keep the lower
// first: -1000 to 3000 is shown as -3000 to 1000, with the search's own values in brackets.
std::string Axis(const char* name, int32_t origin, int16_t range, bool negate) {
    const int64_t first = origin, last = int64_t(origin) + (int64_t(uint16_t(range)) - 1) * SECTOR_SIZE;
    char text[160];
    if (!negate)
        std::snprintf(text, sizeof text, "%s %lld to %lld", name, static_cast<long long>(first),
                      static_cast<long long>(last));
    else
        std::snprintf(text, sizeof text, "%s %lld to %lld (the search's %lld to %lld)", name,
                      static_cast<long long>(-last), static_cast<long long>(-first), static_cast<long long>(first),
                      static_cast<long long>(last));
    return text;
}

}  // namespace

std::vector<std::string> ArgumentNotes(const std::vector<std::string>& args) {
    std::vector<std::string> notes;
    for (size_t i = 0; i < args.size() && i < 6; ++i) {
        const std::string& text = args[i];
        const bool range = i >= 3;
        const long long read = range ? ReadRange(text) : ReadLong(text);
        long long said = 0;
        const bool plain = PlainNumber(text, said);
        // Text that is not plain gets a note whatever value was read from it.
        if (plain && said == read) continue;
        std::string why;
        // The order matters: `said` means something only when the text is plain, and a range
        // beyond 32 bits gets the wrapping reason, not the range one. The last reason is worded
        // for ranges, so it relies on ReadLong giving back a plain 32-bit origin unchanged.
        if (!plain) why = "no plain decimal number";
        else if (said < INT32_MIN || said > INT32_MAX) why = "beyond 32 bits, it wraps";
        else why = "a range runs from 10 to 32767";
        notes.push_back(std::string(ARGUMENT_NAMES[i]) + " \"" + safetext::TerminalText(text) + "\" is read as " +
                        std::to_string(read) + " (" + why + ")");
    }
    return notes;
}

std::string BoxText(const ScanBox& box) {
    char text[200];
    // Y is shown with its sign turned, as in Axis. Zero is handled apart because negating 0.0
    // gives -0.0, which would print as "-0".
    std::snprintf(text, sizeof text, "centre X %.0f Y %.0f Z %.0f, %d x %d x %d sectors", box.x_origin,
                  box.y_origin == 0 ? 0.0 : -box.y_origin, box.z_origin, int(uint16_t(box.x_range)),
                  int(uint16_t(box.y_range)), int(uint16_t(box.z_range)));
    return text;
}

StarTally TallyStars(FileServices& files, const std::string& data_dir, const RunSettings& settings) {
    StarTally tally;
    const FileServices::Handle map = files.OpenReadOnly(DataFilePath(data_dir, "STARMAP.BIN"));
    if (map == FileServices::NO_FILE) return tally;
    // Set only once the map is open, so a caller can tell an unreadable map from one without
    // stars.
    tally.map_read = true;
    // A result file that does not exist holds no slot: every star is searched.
    ResultFile mapped{files.OpenReadOnly(DataFilePath(data_dir, "STARMAP2.BIN")), 0, nullptr};
    ResultFile text{files.OpenReadOnly(DataFilePath(data_dir, "STARMAP.TXT")), 0, nullptr};
    // A negative length is taken as an empty file.
    if (mapped.handle != FileServices::NO_FILE) mapped.length = std::max<int64_t>(files.Length(mapped.handle), 0);
    if (text.handle != FileServices::NO_FILE) text.length = std::max<int64_t>(files.Length(text.handle), 0);
    WalkFiles walk{files, map, mapped, text};
    Counters counts;
    ForEachStar(walk, [&](const StarRecord& record, int64_t k) {
        ++tally.stars;
        // Also counts filtered and already mapped stars in `counts`, which is why those two
        // tallies are copied only after the walk.
        const StarDecision d = DecideStar(walk, record, k, settings, counts);
        if (d.kind == StarClass::Search) {
            ++tally.search;
            // Reprise stars are a part of `search`, not an addition to it.
            tally.reprise += d.reprise ? 1 : 0;
            tally.ids.push_back(record.star_id);
        }
        // Going on is unconditional: returning false would end the walk early and leave the tally
        // short.
        return true;
    });
    tally.already_mapped = counts.already_mapped;
    tally.filtered = counts.ignored;
    if (text.handle != FileServices::NO_FILE) files.Close(text.handle);
    if (mapped.handle != FileServices::NO_FILE) files.Close(mapped.handle);
    files.Close(map);
    return tally;
}

// Returns 0 even when the star map cannot be opened; the box, sectors and notes are printed by
// then, as they need no file.
int PrintPlan(const std::vector<std::string>& args, FileServices& files, const std::string& data_dir, int threads,
              std::ostream& out) {
    const RunSettings settings = ReadSettings(args);
    const ScanBox& box = settings.box;
    const SearchBox sectors = MakeSearchBox(box);
    out << "box: " << BoxText(box) << "\n";
    out << "sectors: " << Axis("X", int32_t(sectors.x0), box.x_range, false) << ", "
        << Axis("Y", int32_t(sectors.y0), box.y_range, true) << ", "
        << Axis("Z", int32_t(sectors.z0), box.z_range, false) << "\n";
    out << "sector count: " << SectorCount(sectors) << "\n";
    for (const std::string& note : ArgumentNotes(args)) out << "note: " << note << "\n";
    if (!settings.filter.empty())
        out << "filter: names beginning with \"" << safetext::TerminalText(settings.filter)
            << "\", letter case aside\n";

    const StarTally tally = TallyStars(files, data_dir, settings);
    if (!tally.map_read) {
        out << "star map: " << safetext::TerminalText(DataFilePath(data_dir, "STARMAP.BIN"))
            << " cannot be opened; the run would say "
            << "STARMAP.BIN NOT AVAILABLE\n";
        out.flush();
        return 0;
    }
    out << "stars: " << tally.stars << " in the star map, " << tally.search << " need a search";
    if (tally.reprise > 0) out << " (" << tally.reprise << " of them searched before without a position)";
    out << ", " << tally.already_mapped << " already mapped, " << tally.filtered << " passed over by the filter\n";
    // The estimate has its own star count, which can be zero although the tally has stars to
    // search; the engine line then gives the reason in brackets.
    const SearchEstimate e = EstimateSearch(box, tally.ids.data(), int32_t(tally.ids.size()), threads);
    if (e.stars == 0) {
        out << "engine: no search" << (tally.search > 0 ? " (no identifier can match a generated star)" : "") << "\n";
    } else {
        out << "engine: "
            << (e.method == SearchMethod::Pruned ? "pruned search (rows a bound leaves)" : "scan of every sector")
            << " for " << e.stars << " star" << (e.stars == 1 ? "" : "s") << ", " << e.threads << " thread"
            << (e.threads == 1 ? "" : "s") << "\n";
        out << "estimated time: " << Duration(e.seconds)
            << " for the whole box (less when every star is found early)\n";
    }
    out.flush();
    return 0;
}

}  // namespace starsift
