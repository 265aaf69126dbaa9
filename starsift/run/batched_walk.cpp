#include "starsift/run/batched_walk.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "starsift/run/scanner_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration FLUSH_EVERY = std::chrono::milliseconds(50);
constexpr size_t NO_STAR = SIZE_MAX;

// The walk in phases, batch after batch of stars in star-map order:
//   Deciding   the batch's stars decided in star-map order, their slot rules
//              written, until the batch is full or the map ends;
//   Searching  the one pass for the batch's stars to search, each star found
//              written the moment its result is final; then the next batch is
//              Deciding, or the walk is Done after the last;
//   Done       every star decided and every search final;
//   Stopped    io.stop cut Deciding or Searching short.
// A failed write is kept in WriteFailure, with the star it failed for. Star by
// star every star before that one was searched, written and shown, and the
// failing one searched and shown: so here the batch's stars up to it are still
// searched, written and shown, and nothing after it is written. A failure while
// Deciding ends the walk of the map there; one while Searching stops the pass
// once every star before the failing one is final.
enum class Phase : uint8_t { Deciding, Searching, Done, Stopped };

struct WriteFailure {
    const char* text = nullptr;  // its CANNOT WRITE text; null: no write failed
    Phase phase = Phase::Deciding;
    size_t star = NO_STAR;   // the batch's star whose write failed
    bool text_file = false;  // while Deciding: whether it failed in STARMAP.TXT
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
        : w_(w),
          io_(io),
          settings_(settings),
          counts_(counts),
          batch_stars_(io.batch_stars > 0 ? size_t(io.batch_stars) : size_t(WALK_BATCH_STARS)) {}

    BatchedWalk Run() {
        StartBatch();
        ForEachStar(w_, [&](const StarRecord& record, int64_t k) {
            Decide(record, k);
            if (failed_.text != nullptr) return false;  // the batch so far is searched below
            if (Stopping()) {
                phase_ = Phase::Stopped;
                return false;
            }
            if (stars_.size() < batch_stars_) return true;
            Search();
            if (phase_ == Phase::Stopped || failed_.text != nullptr) return false;
            StartBatch();
            return true;
        });
        // The last batch, or the one a write failed in while Deciding.
        if (phase_ == Phase::Deciding) Search();
        if (phase_ == Phase::Searching) phase_ = Phase::Done;
        // Every search of the walk has ended: how many of its stars were found.
        if (phase_ == Phase::Done && failed_.text == nullptr && io_.progress.done)
            io_.progress.done(counts_.in_range, counts_.out_of_range);
        io_.out.flush();
        BatchedWalk result;
        result.failure = failed_.text;
        result.stopped = failed_.text == nullptr && phase_ == Phase::Stopped;
        return result;
    }

private:
    bool Stopping() const {
        // After a failed write only the stars before it are wanted, and it itself.
        if (failed_.text != nullptr && cursor_ > failed_.star) return true;
        return io_.stop != nullptr && io_.stop->load();
    }

    // A new batch, Deciding; nothing of the last one is kept. Until its search
    // only the files' ends change, where nothing is read: slots and lines are read
    // through windows.
    void StartBatch() {
        phase_ = Phase::Deciding;
        stars_.clear();
        ids_.clear();
        searched_.clear();
        cursor_ = 0;
        slots_.emplace(w_.mapped.handle);
        lines_.emplace(w_.text.handle);
        w_.slots = &*slots_;
        w_.lines = &*lines_;
    }

    // Star k decided and given what a failed search leaves; its line printed when
    // it and all before it are settled.
    void Decide(const StarRecord& record, int64_t k) {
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
            return;
        }
        PrintSettled();
    }

    // The writes of a star found: line and slot in place. For the star whose write
    // failed while Deciding only the line, and only when the failure was in
    // STARMAP2.BIN: star by star the line comes first.
    const char* WriteFound(size_t index, const WalkStar& star) {
        if (failed_.phase != Phase::Deciding || index != failed_.star)
            return WriteSlots(w_, star.k, StarOutcome::Found, star.decision.record, true, true);
        if (failed_.text_file) return nullptr;
        return WriteFoundLine(w_, star.k, star.decision.record);
    }

    // The batch's pass, then the rest of its lines.
    void Search() {
        phase_ = Phase::Searching;
        w_.slots = nullptr;
        w_.lines = nullptr;
        bool all = true;
        if (!ids_.empty()) {
            std::vector<SearchResult> results(ids_.size());
            BatchOptions options;
            options.threads = io_.threads;
            BatchHooks hooks;
            hooks.stop = [this] { return Stopping(); };
            hooks.progress = io_.progress.show;
            hooks.settled = [this](int32_t index, const SearchResult& r) { Settle(searched_[size_t(index)], r); };
            const BatchSearchFunction& search = io_.search_batch ? io_.search_batch : SearchSectorsBatch;
            all = search(settings_.box, ids_.data(), int32_t(ids_.size()), results.data(), options, hooks);
        }
        if (io_.progress.clear) io_.progress.clear();
        PrintSettled();
        // A pass cut short for a failed write still settled every star wanted.
        if (!all && failed_.text == nullptr) phase_ = Phase::Stopped;
    }

    void Settle(size_t at, const SearchResult& r) {
        if (failed_.text != nullptr && at > failed_.star) return;  // star by star the run ended before it
        WalkStar& star = stars_[at];
        if (r.search_status == 0) {
            ++counts_.in_range;
            MappedRecord& record = star.decision.record;
            record.pos_x = r.pos_x;
            record.pos_y = r.pos_y;
            record.pos_z = r.pos_z;
            record.search_status = 0;
            star.line = Line::InRange;
            // Both are there now, placeholders or old contents: replaced in place.
            if (const char* failed = WriteFound(at, star)) {
                // An earlier star than the one that failed before: its text is the
                // one star by star shows.
                failed_ = {failed, Phase::Searching, at, false};
            }
        } else {
            ++counts_.out_of_range;
            star.line = Line::OutOfRange;
        }
        PrintSettled();
    }

    // Prints the lines of the stars no Waiting star precedes, up to the star whose
    // write failed.
    void PrintSettled() {
        const size_t end = failed_.text == nullptr ? stars_.size() : std::min(stars_.size(), failed_.star + 1);
        const size_t before = cursor_;
        std::string lines;
        for (; cursor_ < end && stars_[cursor_].line != Line::Waiting; ++cursor_) {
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
    const size_t batch_stars_;
    Phase phase_ = Phase::Deciding;
    WriteFailure failed_;
    // The batch: its stars in star-map order, the identifiers to search and the
    // star of each, the windows its slots and lines are read through.
    std::vector<WalkStar> stars_;
    std::vector<double> ids_;
    std::vector<size_t> searched_;
    std::optional<ReadAhead> slots_, lines_;
    size_t cursor_ = 0;  // the batch's stars before it are printed
    Clock::time_point last_flush_{};
};

}  // namespace

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts) {
    return Walk(w, io, settings, counts).Run();
}
