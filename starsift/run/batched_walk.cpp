#include "starsift/run/batched_walk.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/run/scanner_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration FLUSH_EVERY = std::chrono::milliseconds(50);

// The walk in phases:
//   Deciding   every star in star-map order decided, its slot rules written;
//   Searching  the one pass for the stars to search, each star found written the
//              moment its result is final;
//   Done       every star decided and every search final;
//   Stopped    io.stop cut Deciding or Searching short.
// Deciding goes to Searching when there are stars to search, else to Done;
// Searching goes to Done. A failed write is kept in WriteFailure with the phase it
// happened in: while Deciding it ends the walk of the map, yet the stars decided so
// far (the failing one too) are still searched, since star by star each of them was
// searched and shown before the write failed; while Searching it stops the pass and
// nothing more is written.
enum class Phase : uint8_t { Deciding, Searching, Done, Stopped };

struct WriteFailure {
    const char* text = nullptr;  // its CANNOT WRITE text; null: no write failed
    Phase phase = Phase::Deciding;
    size_t star = SIZE_MAX;      // while Deciding: the star whose writes failed
    bool text_file = false;      // and whether in STARMAP.TXT
};

// A star's console line, printed once it and every star before it are no longer
// Waiting.
enum class Line : uint8_t {
    Waiting,     // searched, its result not final yet
    Decided,     // decided without a search: filtered or already mapped
    InRange,     // the search found it; line and slot written
    OutOfRange,  // the search did not find it
};

struct WalkStar {
    StarDecision decision;
    int64_t k = 0;
    Line line = Line::Waiting;
};

class Walk {
public:
    Walk(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts)
        : w_(w), io_(io), settings_(settings), counts_(counts) {}

    BatchedWalk Run() {
        Decide();
        if (phase_ == Phase::Searching) Search();
        if (io_.progress.clear) io_.progress.clear();
        PrintSettled();
        io_.out.flush();
        BatchedWalk result;
        result.failure = failed_.text;
        result.stopped = failed_.text == nullptr && phase_ == Phase::Stopped;
        return result;
    }

private:
    // After a write failed in the search nothing more is written.
    bool FailedSearching() const { return failed_.text != nullptr && failed_.phase == Phase::Searching; }
    bool Stopping() const { return FailedSearching() || (io_.stop != nullptr && io_.stop->load()); }

    void Decide() {
        // Before the search only the file's end changes, where no slot is read.
        ReadAhead slots{w_.mapped.handle};
        w_.slots = &slots;
        ForEachStar(w_, [&](const StarRecord& record, int64_t k) {
            WalkStar star;
            star.k = k;
            star.decision = DecideStar(w_, record, k, settings_, counts_);
            const StarDecision& d = star.decision;
            if (d.kind != StarClass::Search) {
                star.line = Line::Decided;
            } else {
                searched_.push_back(stars_.size());
                ids_.push_back(record.star_id);
            }
            stars_.push_back(star);
            if (const char* failed = WriteSlots(w_, k, d.outcome, d.record, d.slot_present, d.line_present)) {
                failed_ = {failed, Phase::Deciding, stars_.size() - 1, failed == w_.text.cannot_write};
                return false;
            }
            PrintSettled();
            if (Stopping()) phase_ = Phase::Stopped;
            return phase_ != Phase::Stopped;
        });
        w_.slots = nullptr;
        if (phase_ == Phase::Deciding) phase_ = ids_.empty() ? Phase::Done : Phase::Searching;
    }

    // The writes of a star found: line and slot in place. For the star whose write
    // failed while Deciding only the line, and only when the failure was in
    // STARMAP2.BIN: star by star the line comes first.
    const char* WriteFound(size_t index, const WalkStar& star) {
        if (index != failed_.star) return WriteSlots(w_, star.k, StarOutcome::Found, star.decision.record, true, true);
        if (failed_.text_file) return nullptr;
        return WriteFoundLine(w_, star.k, star.decision.record);
    }

    void Search() {
        std::vector<SearchResult> results(ids_.size());
        BatchOptions options;
        options.threads = io_.threads;
        BatchHooks hooks;
        hooks.stop = [this] { return Stopping(); };
        hooks.progress = io_.progress.show;
        hooks.settled = [&](int32_t index, const SearchResult& r) {
            const size_t at = searched_[size_t(index)];
            WalkStar& star = stars_[at];
            if (FailedSearching()) return;
            StarDecision& d = star.decision;
            if (r.search_status == 0) {
                ++counts_.in_range;
                d.record.pos_x = r.pos_x;
                d.record.pos_y = r.pos_y;
                d.record.pos_z = r.pos_z;
                d.record.search_status = 0;
                // Both are there now, placeholders or old contents: replaced in place.
                if (const char* failed = WriteFound(at, star)) {
                    failed_ = {failed, Phase::Searching};
                    return;
                }
                star.line = Line::InRange;
            } else {
                ++counts_.out_of_range;
                star.line = Line::OutOfRange;
            }
            PrintSettled();
        };
        const bool all = SearchSectorsBatch(settings_.box, ids_.data(), int32_t(ids_.size()), results.data(), options,
                                            hooks);
        phase_ = all ? Phase::Done : Phase::Stopped;
    }

    // Prints the lines of the stars no Waiting star precedes.
    void PrintSettled() {
        const size_t before = cursor_;
        std::string lines;
        for (; cursor_ < stars_.size() && stars_[cursor_].line != Line::Waiting; ++cursor_) {
            const WalkStar& star = stars_[cursor_];
            const StarDecision& d = star.decision;
            if (d.kind == StarClass::Filtered) continue;
            lines += NameText(d.record.name_field);
            if (d.kind == StarClass::AlreadyMapped) {
                lines += ALREADY_MAPPED_TEXT;
                continue;
            }
            if (d.reprise) lines += REPRISE_TEXT;
            lines += star.line == Line::InRange ? IN_RANGE_TEXT : OUT_OF_RANGE_TEXT;
        }
        if (cursor_ == before || lines.empty()) return;
        if (io_.progress.clear) io_.progress.clear();
        io_.out << lines;
        const Clock::time_point now = Clock::now();
        if (now - last_flush_ >= FLUSH_EVERY) {
            io_.out.flush();
            last_flush_ = now;
        }
    }

    WalkFiles& w_;
    const ScannerIo& io_;
    const RunSettings& settings_;
    Counters& counts_;
    Phase phase_ = Phase::Deciding;
    WriteFailure failed_;
    std::vector<WalkStar> stars_;
    std::vector<double> ids_;       // the identifiers to search
    std::vector<size_t> searched_;  // the star of each identifier
    size_t cursor_ = 0;             // stars before it are printed
    Clock::time_point last_flush_{};
};

}  // namespace

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts) {
    return Walk(w, io, settings, counts).Run();
}
