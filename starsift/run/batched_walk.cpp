#include "starsift/run/batched_walk.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/run/scanner_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration FLUSH_EVERY = std::chrono::milliseconds(50);

struct WalkStar {
    StarDecision decision;
    int64_t k = 0;
    bool settled = false;   // its console line is known
    bool found = false;
};

class Walk {
public:
    Walk(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts)
        : w_(w), io_(io), settings_(settings), counts_(counts) {}

    BatchedWalk Run() {
        // Before the search only the file's end changes, where no slot is read.
        ReadAhead slots{w_.mapped.handle};
        w_.slots = &slots;
        BatchedWalk result;
        std::vector<double> ids;
        std::vector<size_t> searched;  // star of each identifier
        bool walked = true;  // every star record was decided
        ForEachStar(w_, [&](const StarRecord& record, int64_t k) {
            WalkStar star;
            star.k = k;
            star.decision = DecideStar(w_, record, k, settings_, counts_);
            star.settled = star.decision.kind != StarClass::Search;
            const StarDecision& d = star.decision;
            failure_ = WriteSlots(w_, k, d.outcome, d.record, d.slot_present, d.line_present);
            if (!star.settled) {
                searched.push_back(stars_.size());
                ids.push_back(record.star_id);
            }
            stars_.push_back(star);
            if (failure_ != nullptr) {
                // Star by star, every star up to this one would have been searched
                // and shown before its write failed: so it is here too.
                failed_star_ = stars_.size() - 1;
                failed_text_file_ = failure_ == w_.text.cannot_write;
                return false;
            }
            PrintSettled();
            walked = !Stopping();
            return walked;
        });
        bool searched_all = true;
        w_.slots = nullptr;
        if ((walked || failure_ != nullptr) && !ids.empty()) searched_all = Search(ids, searched);
        if (io_.progress.clear) io_.progress.clear();
        PrintSettled();
        io_.out.flush();
        result.failure = failure_;
        result.stopped = failure_ == nullptr && !(walked && searched_all);
        return result;
    }

private:
    bool Stopping() const { return halt_ || (io_.stop != nullptr && io_.stop->load()); }

    // The writes of a star found: line and slot in place. For the star whose write
    // failed before the search only the line, and only when the failure was in
    // STARMAP2.BIN: star by star the line comes first.
    const char* WriteFound(size_t index, const WalkStar& star) {
        if (index != failed_star_) return WriteSlots(w_, star.k, StarOutcome::Found, star.decision.record, true, true);
        if (failed_text_file_) return nullptr;
        return WriteFoundLine(w_, star.k, star.decision.record);
    }

    // False when stopped before every star was settled.
    bool Search(const std::vector<double>& ids, const std::vector<size_t>& searched) {
        std::vector<SearchResult> results(ids.size());
        BatchOptions options;
        options.threads = io_.threads;
        BatchHooks hooks;
        hooks.stop = [this] { return Stopping(); };
        hooks.progress = io_.progress.show;
        hooks.settled = [&](int32_t index, const SearchResult& r) {
            const size_t at = searched[size_t(index)];
            WalkStar& star = stars_[at];
            if (halt_) return;  // nothing more is written after a failure
            StarDecision& d = star.decision;
            if (r.search_status == 0) {
                ++counts_.in_range;
                d.record.pos_x = r.pos_x;
                d.record.pos_y = r.pos_y;
                d.record.pos_z = r.pos_z;
                d.record.search_status = 0;
                // Both are there now, placeholders or old contents: replaced in place.
                if (const char* failed = WriteFound(at, star)) {
                    failure_ = failed;
                    halt_ = true;
                    return;
                }
                star.found = true;
            } else {
                ++counts_.out_of_range;
            }
            star.settled = true;
            PrintSettled();
        };
        return SearchSectorsBatch(settings_.box, ids.data(), int32_t(ids.size()), results.data(), options, hooks);
    }

    // Prints the lines of the settled stars that no unsettled star precedes.
    void PrintSettled() {
        const size_t before = cursor_;
        std::string lines;
        for (; cursor_ < stars_.size() && stars_[cursor_].settled; ++cursor_) {
            const WalkStar& star = stars_[cursor_];
            const StarDecision& d = star.decision;
            if (d.kind == StarClass::Filtered) continue;
            lines += NameText(d.record.name_field);
            if (d.kind == StarClass::AlreadyMapped) {
                lines += ALREADY_MAPPED_TEXT;
                continue;
            }
            if (d.reprise) lines += REPRISE_TEXT;
            lines += star.found ? IN_RANGE_TEXT : OUT_OF_RANGE_TEXT;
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
    std::vector<WalkStar> stars_;
    size_t cursor_ = 0;  // stars before it are printed
    const char* failure_ = nullptr;
    bool halt_ = false;                 // a write failed during the search: stop it
    size_t failed_star_ = SIZE_MAX;     // the star whose writes failed before the search
    bool failed_text_file_ = false;     // and whether in STARMAP.TXT
    Clock::time_point last_flush_{};
};

}  // namespace

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts) {
    return Walk(w, io, settings, counts).Run();
}
