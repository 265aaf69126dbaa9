#include "starsift/run/batched_walk.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "starsift/fast/search_box.h"
#include "starsift/run/safe_text.h"
#include "starsift/run/scanner_texts.h"

namespace starsift {

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration FLUSH_EVERY = std::chrono::milliseconds(50);
// The first star found in a pass is written after the part of the pass that
// settled it, with every write queued before it; later ones wait a little, the
// time between two such writes doubling from FIRST_WRITES_GAP up to
// FOUND_WRITES_HOLD, so a pass that finds many stars writes them in few runs.
// When many writes are queued and the pass looks like ending before the star
// has waited FOUND_WRITES_HOLD, it waits for the pass's end instead, and its
// writes go out with all the pass's others in far fewer and larger writes.
constexpr Clock::duration FIRST_WRITES_GAP = std::chrono::milliseconds(1);
constexpr Clock::duration FOUND_WRITES_HOLD = std::chrono::milliseconds(250);
// Lines per group of writes: a group's lines go out before its slots, in runs of
// at most one block each (a little under 1 MiB of lines).
constexpr size_t GROUP_STARS = size_t(1 << 20) / size_t(MAP_LINE_SIZE);
constexpr int64_t BLOCK_BYTES = 1 << 20;
// A run of writes goes on over stars between two waiting writes whose bytes in the
// file are known (this run wrote them), rewriting them as they are, while that
// costs less than another write would: up to this many bytes.
constexpr int64_t MERGE_GAP_BYTES = 1 << 10;
// A queue of at least this many stars' writes is worth holding for the end of a
// pass that ends soon; a smaller one goes out at once.
constexpr size_t BIG_QUEUE_STARS = GROUP_STARS;
constexpr size_t NO_STAR = SIZE_MAX;

// The walk in phases, batch after batch of stars in star-map order:
//   Deciding   the batch's stars decided in star-map order, the writes their
//              slot rules ask for queued, until the batch is full or the map ends;
//   Searching  the one pass for the batch's stars to search, the writes of each
//              star found queued the moment its result is final; then the next
//              batch is Deciding, or the walk is Done after the last;
//   Done       every star decided and every search final;
//   Stopped    io.stop cut Deciding or Searching short.
// The queued writes go out in coalesced runs: after the part of the pass that
// settled a star found (or at the pass's end, see FOUND_WRITES_HOLD), when the
// pass ends, when the walk stops. Runs of adjacent
// slots or lines are one write each, at most a block; in every group of stars the
// lines are written before the slots (a slot that holds the star's name always
// has its line beside it). A star's console line waits until its writes are made.
// A failed write is kept in WriteFailure, with the star it failed for. Star by
// star every star before that one was searched, written and shown, and the
// failing one searched and shown (and its line written, when its slot failed):
// so here the batch's stars up to it are still searched, written and shown, and
// nothing after it is written; what the group had written for later stars is
// undone. The pass stops once every star before the failing one is final.
enum class Phase : uint8_t { Deciding, Searching, Done, Stopped };

struct WriteFailure {
    const char* text = nullptr;  // its CANNOT WRITE text; null: no write failed
    size_t star = NO_STAR;       // the batch's star whose write failed
    bool text_file = false;      // whether it failed in STARMAP.TXT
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
    bool line_due = false, slot_due = false;  // a write of its line or slot waits
    bool queued = false;                      // it is in the queue of writes
    // This walk wrote its line (slot), so the file's bytes there are known: what
    // LineOf (SlotOf) gave then, the found star's bytes when `_found`.
    bool line_known = false, slot_known = false;
    bool line_known_found = false, slot_known_found = false;
};

// The bytes of the star's line (text) or slot: as it is to be written, or, `old`,
// as this walk last wrote it. A star found holds its position (or, already
// mapped, its line the position read back), any other the placeholders.
void PieceOf(const WalkStar& star, bool text, bool old, uint8_t* out) {
    const bool found = old ? (text ? star.line_known_found : star.slot_known_found) : star.line == Line::InRange;
    const MappedRecord& r = star.decision.record;
    if (text) {
        const LineBytes line = found || star.decision.outcome == StarOutcome::AlreadyMapped
                                   ? FoundLine(r.name_field, r.pos_x, r.pos_y, r.pos_z)
                                   : PlaceholderLine(r.name_field);
        std::copy(line.begin(), line.end(), out);
    } else {
        const SlotBytes slot = found ? EncodeMappedRecord(r) : PlaceholderSlot();
        std::copy(slot.begin(), slot.end(), out);
    }
}

class Walk {
public:
    Walk(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts)
        : w_(w),
          io_(io),
          settings_(settings),
          counts_(counts),
          batch_stars_(io.batch_stars > 0 ? size_t(io.batch_stars) : size_t(BatchStarsFor(settings.box))) {}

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
        // The last batch.
        if (phase_ == Phase::Deciding) Search();
        if (phase_ == Phase::Searching) phase_ = Phase::Done;
        // A walk stopped while Deciding: the stars decided so far are written.
        Flush();
        PrintSettled();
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
        const SlotWriteKinds writes = SlotRuleKinds(d.outcome, d.slot_present, d.line_present);
        Queue(stars_.size() - 1, writes.line, writes.slot);
        PrintSettled();
    }

    // Queues writes of a star's line and slot, as far as a failed write leaves
    // any: none after the star it failed for, and for that star only its line,
    // and only when the failure was in STARMAP2.BIN (star by star the line comes
    // first).
    void Queue(size_t index, bool line, bool slot) {
        WalkStar& star = stars_[index];
        star.line_due = star.line_due || (line && LineWanted(index));
        star.slot_due = star.slot_due || (slot && SlotWanted(index));
        if (!star.queued && (star.line_due || star.slot_due)) {
            star.queued = true;
            queue_.push_back(uint32_t(index));
        }
    }

    bool LineWanted(size_t index) const {
        return failed_.text == nullptr || index < failed_.star || (index == failed_.star && !failed_.text_file);
    }
    bool SlotWanted(size_t index) const { return failed_.text == nullptr || index < failed_.star; }

    void Fail(size_t index, bool text_file) {
        if (failed_.text != nullptr && index >= failed_.star) return;
        failed_ = {text_file ? w_.text.cannot_write : w_.mapped.cannot_write, index, text_file};
    }

    // Every queued write, in groups of stars in star-map order.
    void Flush() {
        found_waiting_ = false;
        if (queue_.empty()) return;
        if (!std::is_sorted(queue_.begin(), queue_.end())) std::sort(queue_.begin(), queue_.end());
        for (size_t start = 0; start < queue_.size(); start += GROUP_STARS)
            FlushGroup(start, std::min(queue_.size(), start + GROUP_STARS));
        for (const uint32_t index : queue_) {
            WalkStar& star = stars_[index];
            star.queued = star.line_due = star.slot_due = false;
        }
        queue_.clear();
    }

    // The group's lines, then its slots (for the stars before any failed line).
    // When a slot fails, the lines the group wrote for later stars are undone.
    void FlushGroup(size_t begin, size_t end) {
        std::vector<std::pair<size_t, RunWrite>> lines_written;
        const size_t line_failed = WriteQueued(true, begin, end, &lines_written);
        if (line_failed != NO_STAR) Fail(line_failed, true);
        const size_t slot_failed = WriteQueued(false, begin, end, nullptr);
        if (slot_failed == NO_STAR) return;
        Fail(slot_failed, false);
        for (auto run = lines_written.rbegin(); run != lines_written.rend(); ++run) {
            const size_t first = run->first;
            const int64_t pieces = run->second.size / MAP_LINE_SIZE;
            const int64_t from = slot_failed + 1 > first ? int64_t(slot_failed + 1 - first) : 0;
            if (from >= pieces) continue;
            UndoRun(w_.files, w_.text, run->second, from);
            for (int64_t p = from; p < pieces; ++p) stars_[first + size_t(p)].line_known = false;
        }
    }

    bool Due(size_t index, bool text) const {
        const WalkStar& star = stars_[index];
        return text ? star.line_due && LineWanted(index) : star.slot_due && SlotWanted(index);
    }
    bool Known(size_t index, bool text) const {
        const WalkStar& star = stars_[index];
        return text ? star.line_known : star.slot_known;
    }

    // Writes the due lines (text) or slots among queue_[begin, end), each run of
    // adjacent stars by one write, a run going on over gaps of known bytes; the
    // star of the first piece that could not be written whole, or NO_STAR. The
    // runs written are kept in `written`.
    size_t WriteQueued(bool text, size_t begin, size_t end, std::vector<std::pair<size_t, RunWrite>>* written) {
        ResultFile& file = text ? w_.text : w_.mapped;
        const int64_t piece = text ? MAP_LINE_SIZE : MAPPED_RECORD_SIZE;
        for (size_t i = begin; i < end;) {
            if (!Due(queue_[i], text)) {
                ++i;
                continue;
            }
            const size_t first = queue_[i];
            size_t last = first;  // the run's stars: first to last
            bool all_known = Known(first, text);
            for (size_t j = i + 1; j < end; ++j) {
                const size_t next = queue_[j];
                if (!Due(next, text)) continue;
                if (int64_t(next - first + 1) * piece > BLOCK_BYTES) break;
                bool joins = next == last + 1;
                if (!joins && int64_t(next - last - 1) * piece <= MERGE_GAP_BYTES) {
                    joins = true;
                    for (size_t g = last + 1; g < next && joins; ++g) joins = Known(g, text) && !stars_[g].queued;
                }
                if (!joins) break;
                for (size_t g = last + 1; g <= next; ++g) all_known = all_known && Known(g, text);
                last = next;
                i = j;
            }
            ++i;
            buffer_.resize(size_t(last - first + 1) * size_t(piece));
            for (size_t g = first; g <= last; ++g)
                PieceOf(stars_[g], text, false, buffer_.data() + (g - first) * size_t(piece));
            RunWrite run;
            int64_t whole = 0;
            const int64_t offset = stars_[first].k * piece;
            bool ok;
            if (all_known) {
                // The bytes it replaces are this walk's own: no need to read them.
                // Where a star's bytes are the same as before (a gap rewritten as
                // it is), the new bytes are the old.
                const int64_t in_file = std::clamp<int64_t>(file.length - offset, 0, int64_t(buffer_.size()));
                std::vector<uint8_t> old(buffer_.begin(), buffer_.begin() + in_file);
                old.resize(size_t((in_file + piece - 1) / piece * piece));
                for (int64_t at = 0; at < in_file; at += piece) {
                    const WalkStar& star = stars_[first + size_t(at / piece)];
                    const bool changed =
                        (text ? star.line_known_found : star.slot_known_found) != (star.line == Line::InRange);
                    if (changed) PieceOf(star, text, true, old.data() + at);
                }
                old.resize(size_t(in_file));
                ok = WriteRun(w_.files, file, offset, buffer_.data(), int64_t(buffer_.size()), piece, run, whole, &old);
            } else {
                ok = WriteRun(w_.files, file, offset, buffer_.data(), int64_t(buffer_.size()), piece, run, whole);
            }
            for (size_t g = first; g <= last; ++g) {
                WalkStar& star = stars_[g];
                const bool now_known = ok || int64_t(g - first) < whole;
                const bool found = star.line == Line::InRange;
                if (text) {
                    star.line_known = now_known;
                    star.line_known_found = found;
                } else {
                    star.slot_known = now_known;
                    star.slot_known_found = found;
                }
            }
            if (!ok) return first + size_t(whole);
            if (written != nullptr) written->emplace_back(first, std::move(run));
        }
        return NO_STAR;
    }

    Clock::time_point Now() const { return io_.clock ? io_.clock() : Clock::now(); }

    // Writes what waits once a star found has waited long enough, after a part of
    // the pass.
    void FlushWhenDue(const SearchProgress& progress) {
        const Clock::time_point now = Now();
        const bool ending = PassEndsWithin(progress, now, FOUND_WRITES_HOLD - (now - found_since_));
        if (!found_waiting_) return;
        const Clock::duration gap = std::min<Clock::duration>(
            FOUND_WRITES_HOLD, FIRST_WRITES_GAP * (int64_t(1) << std::min(pass_flushes_, 10)));
        // Held back only while the next part of the pass, at the pace so far, is
        // due before the gap has passed: a star found never waits a long part.
        const Clock::duration pace = pass_calls_ > 1 ? (now - pass_first_) / (pass_calls_ - 1) : Clock::duration::max();
        if (pass_flushes_ > 0 && pace < gap && now - pass_last_flush_ + pace < gap) return;
        if (queue_.size() < BIG_QUEUE_STARS || !ending || now - found_since_ >= FOUND_WRITES_HOLD) {
            Flush();
            PrintSettled();
            ++pass_flushes_;
            pass_last_flush_ = now;
        }
    }

    // Whether the pass, at the pace of its parts so far, ends within `time`; after
    // its first part, whose pace is not known yet, it is taken to.
    bool PassEndsWithin(const SearchProgress& progress, Clock::time_point now, Clock::duration time) {
        ++pass_calls_;
        if (!pass_started_) {
            pass_started_ = true;
            pass_first_ = now;
            pass_first_done_ = progress.sectors_done;
            return true;
        }
        if (progress.sectors_done >= progress.sectors_total) return true;
        const uint64_t covered = progress.sectors_done - pass_first_done_;
        if (covered == 0) return true;
        const double left = double(progress.sectors_total - progress.sectors_done) / double(covered);
        return std::chrono::duration<double>(now - pass_first_).count() * left <=
               std::chrono::duration<double>(time).count();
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
            pass_started_ = false;
            pass_flushes_ = 0;
            pass_calls_ = 0;
            hooks.progress = [this](const SearchProgress& progress) {
                FlushWhenDue(progress);
                PrintSettled();
                if (io_.progress.show) io_.progress.show(progress);
            };
            hooks.settled = [this](int32_t index, const SearchResult& r) { Settle(searched_[size_t(index)], r); };
            const BatchSearchFunction& search = io_.search_batch ? io_.search_batch : SearchSectorsBatch;
            all = search(settings_.box, ids_.data(), int32_t(ids_.size()), results.data(), options, hooks);
        }
        Flush();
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
            Queue(at, true, true);
            if (!found_waiting_) {
                found_waiting_ = true;
                found_since_ = Now();
            }
        } else {
            ++counts_.out_of_range;
            star.line = Line::OutOfRange;
        }
        // Lines are printed after every part of the pass; after a failure, the few
        // stars still wanted are written and shown at once.
        if (failed_.text != nullptr) {
            Flush();
            PrintSettled();
        }
    }

    // Prints the lines of the stars no Waiting star and no waiting write precede,
    // up to the star whose write failed.
    void PrintSettled() {
        const size_t end = failed_.text == nullptr ? stars_.size() : std::min(stars_.size(), failed_.star + 1);
        const size_t before = cursor_;
        std::string& lines = console_lines_;
        lines.clear();
        for (; cursor_ < end && stars_[cursor_].line != Line::Waiting && !stars_[cursor_].queued; ++cursor_) {
            const WalkStar& star = stars_[cursor_];
            const StarDecision& d = star.decision;
            if (d.kind == StarClass::Filtered) continue;
            AppendConsoleName(lines, NameText(d.record.name_field));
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
        const Clock::time_point now = Now();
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
    std::string console_lines_;  // console lines being put together
    // The queue of writes: batch stars with a line or a slot to write.
    std::vector<uint32_t> queue_;
    std::vector<uint8_t> buffer_;  // one run being put together
    bool found_waiting_ = false;   // a star found waits for its writes, since found_since_
    Clock::time_point found_since_{};
    // The pass's pace: when its first part was done and how far it had come.
    bool pass_started_ = false;
    Clock::time_point pass_first_{};
    uint64_t pass_first_done_ = 0;
    int pass_flushes_ = 0;    // writes of stars found in this pass, the last at pass_last_flush_
    int64_t pass_calls_ = 0;  // parts of this pass done
    Clock::time_point pass_last_flush_{};
};

}  // namespace

int32_t BatchStarsFor(const ScanBox& box) {
    const uint64_t stars = SectorCount(MakeSearchBox(box)) / 8;
    return int32_t(std::clamp<uint64_t>(stars, WALK_MIN_BATCH_STARS, WALK_BATCH_STARS));
}

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts) {
    return Walk(w, io, settings, counts).Run();
}

}  // namespace starsift
