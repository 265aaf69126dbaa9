#include "starsift/run/scanner_run.h"

#include <chrono>
#include <thread>

#include "files/terminal_text.h"
#include "starsift/files/star_map_files.h"
#include "starsift/run/batched_walk.h"
#include "starsift/run/safe_text.h"
#include "starsift/run/scanner_settings.h"
#include "starsift/run/scanner_texts.h"
#include "starsift/run/star_map_walk.h"

namespace starsift {

namespace {

using Handle = FileServices::Handle;

constexpr const char* MAP_NAME = "STARMAP.BIN";
constexpr const char* MAPPED_NAME = "STARMAP2.BIN";
constexpr const char* TEXT_NAME = "STARMAP.TXT";

constexpr const char* WAIT_NOTE = "another run is using the result files; waiting for it to end";
constexpr const char* NO_LOCK_NOTE =
    "the result files cannot be locked; a run at the same time could undo this one's results";
constexpr std::chrono::milliseconds LOCK_POLL{50};
// Opens and creates of one result file, each failing because another run made or
// removed the file in between, before the run gives up on it.
constexpr int OPEN_ATTEMPTS = 100;

void Note(const ScannerIo& io, const std::string& text) {
    if (io.note) io.note(text);
}

// Failures of an open that no create can mend: the file is there, and is not one
// the run may use or write.
bool Refused(FileServices::OpenFailure failure) {
    using F = FileServices::OpenFailure;
    return failure == F::NotRegular || failure == F::LinkOutside || failure == F::LinkDangling ||
           failure == F::ReadOnly;
}

// The line beside the specified failure text that says why the file named was
// refused, when the services know.
void NoteRefused(const ScannerIo& io, const char* name, const std::string& path) {
    using F = FileServices::OpenFailure;
    const F failure = io.files.LastOpenFailure();
    const std::string file(name);
    if (failure == F::NotRegular) Note(io, file + " is not a regular file");
    if (failure == F::LinkOutside)
        Note(io, file + " is a link to a file outside the data folder (" +
                     safetext::TerminalText(io.files.LinkTarget(path)) + "); it is not written");
    if (failure == F::LinkDangling)
        Note(io, file + " is a link to a file that does not exist (" +
                     safetext::TerminalText(io.files.LinkTarget(path)) + "); it is not written");
    if (failure == F::ReadOnly) Note(io, file + " is read-only");
}

// Opens an existing file or creates a new one; `created` tells which. A file that
// another run creates between the open and the create is opened in turn.
Handle OpenOrCreate(FileServices& files, const std::string& path, bool& created) {
    created = false;
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        Handle handle = files.OpenReadWrite(path);
        if (handle != FileServices::NO_FILE) return handle;
        if (Refused(files.LastOpenFailure())) return FileServices::NO_FILE;
        handle = files.Create(path);
        if (handle != FileServices::NO_FILE) {
            created = true;
            return handle;
        }
        if (files.LastOpenFailure() != FileServices::OpenFailure::Exists) return FileServices::NO_FILE;
    }
    return FileServices::NO_FILE;
}

enum class Lock { Held, Moved, Stopped };

// Takes the exclusive lock on an open result file, waiting while another run
// holds it; Moved when the file is no longer at its path once locked (the run
// waited for removed or replaced it), Stopped when `stop` ended the wait.
Lock LockResultFile(const ScannerIo& io, Handle file, const std::string& path, bool& noted) {
    for (;;) {
        const FileServices::LockState state = io.files.TryLock(file);
        if (state == FileServices::LockState::Held) return io.files.StillAt(file, path) ? Lock::Held : Lock::Moved;
        if (state == FileServices::LockState::Failed) {
            Note(io, NO_LOCK_NOTE);
            return Lock::Held;
        }
        if (!noted) Note(io, WAIT_NOTE);
        noted = true;
        if (io.stop != nullptr && io.stop->load()) return Lock::Stopped;
        std::this_thread::sleep_for(LOCK_POLL);
    }
}

// A result file opened or created and locked, in `handle`; NO_FILE when it can be
// neither opened nor created, `stopped` when a stop ended the wait for the lock.
Handle OpenLockedResultFile(const ScannerIo& io, const std::string& path, bool& created, bool& noted, bool& stopped) {
    for (int attempt = 0; attempt < OPEN_ATTEMPTS; ++attempt) {
        const Handle handle = OpenOrCreate(io.files, path, created);
        if (handle == FileServices::NO_FILE) return handle;
        const Lock lock = LockResultFile(io, handle, path, noted);
        if (lock == Lock::Held) return handle;
        if (lock == Lock::Stopped) {
            if (created) io.files.Remove(path);
            io.files.Close(handle);
            stopped = true;
            return FileServices::NO_FILE;
        }
        io.files.Close(handle);
    }
    return FileServices::NO_FILE;
}

// The walk star by star: each star's name is printed, the star searched, its
// result printed and its line and slot written before the next star is read.
// A stop ends it before the next star (`stopped`).
const char* WalkLiterally(WalkFiles& w, std::ostream& out, const StarSearch& search, const RunSettings& settings,
                          const std::atomic<bool>* stop, Counters& counts, bool& stopped) {
    const char* failure = nullptr;
    ForEachStar(w, [&](const StarRecord& record, int64_t k) {
        if (stop != nullptr && stop->load()) {
            stopped = true;
            return false;
        }
        StarDecision d = DecideStar(w, record, k, settings, counts);
        if (d.kind != StarClass::Filtered) out << ConsoleName(NameText(record.name_field));
        if (d.kind == StarClass::AlreadyMapped) out << ALREADY_MAPPED_TEXT;
        if (d.kind == StarClass::Search) {
            if (d.reprise) out << REPRISE_TEXT;
            out.flush();  // the name shows while the search runs
            const SearchResult found = search(settings.box, record.star_id);
            if (found.search_status != 0) {
                out << OUT_OF_RANGE_TEXT;
                ++counts.out_of_range;
                d.outcome = StarOutcome::NotFound;
            } else {
                out << IN_RANGE_TEXT;
                ++counts.in_range;
                d.record.pos_x = found.pos_x;
                d.record.pos_y = found.pos_y;
                d.record.pos_z = found.pos_z;
                d.record.search_status = 0;
                d.outcome = StarOutcome::Found;
            }
        }
        failure = WriteSlots(w, k, d.outcome, d.record, d.slot_present, d.line_present);
        return failure == nullptr;
    });
    return failure;
}

}  // namespace

std::string DataFilePath(const std::string& data_dir, const std::string& name) {
    if (data_dir.empty()) return name;
    if (data_dir.back() == '/') return data_dir + name;
    return data_dir + "/" + name;
}

int RunScanner(const std::vector<std::string>& args, const std::string& data_dir, ScannerIo& io) {
    FileServices& files = io.files;
    std::ostream& out = io.out;

    for (const char* text : USAGE_TEXTS) out << text;
    out.flush();
    if (io.wait_key) io.wait_key();
    out << "\n";

    const std::string map_path = DataFilePath(data_dir, MAP_NAME);
    const Handle map = files.OpenReadOnly(map_path);
    if (map == FileServices::NO_FILE) {
        NoteRefused(io, MAP_NAME, map_path);
        out << MAP_NOT_AVAILABLE << std::flush;
        return 1;
    }
    const std::string mapped_path = DataFilePath(data_dir, MAPPED_NAME);
    bool mapped_created = false, noted = false, waiting_stopped = false;
    ResultFile mapped{OpenLockedResultFile(io, mapped_path, mapped_created, noted, waiting_stopped), 0,
                      CANNOT_WRITE_MAPPED};
    if (mapped.handle == FileServices::NO_FILE) {
        files.Close(map);
        if (waiting_stopped) return RUN_STOPPED;
        NoteRefused(io, MAPPED_NAME, mapped_path);
        out << CANNOT_CREATE_MAPPED << std::flush;
        return 1;
    }
    bool text_created = false;
    const std::string text_path = DataFilePath(data_dir, TEXT_NAME);
    ResultFile text{OpenLockedResultFile(io, text_path, text_created, noted, waiting_stopped), 0, CANNOT_WRITE_TEXT};
    if (text.handle == FileServices::NO_FILE) {
        if (!waiting_stopped) NoteRefused(io, TEXT_NAME, text_path);
        // Removed before it is closed, so that no run waiting for its lock takes
        // it up; that run finds it gone and creates its own.
        if (mapped_created) files.Remove(mapped_path);
        files.Close(mapped.handle);
        files.Close(map);
        if (waiting_stopped) return RUN_STOPPED;
        out << CANNOT_CREATE_TEXT << std::flush;
        return 1;
    }

    const RunSettings settings = ReadSettings(args);
    Counters counts;
    bool stopped = false;

    // The lengths tell which slots and lines are whole; without them no slot
    // could be written safely.
    const char* failure = nullptr;
    mapped.length = files.Length(mapped.handle);
    text.length = files.Length(text.handle);
    if (mapped.length < 0) {
        failure = CANNOT_WRITE_MAPPED;
    } else if (text.length < 0) {
        failure = CANNOT_WRITE_TEXT;
    } else {
        WalkFiles walk{files, map, mapped, text};
        if (io.search) {
            failure = WalkLiterally(walk, out, io.search, settings, io.stop, counts, stopped);
        } else {
            const BatchedWalk batched = WalkBatched(walk, io, settings, counts);
            failure = batched.failure;
            stopped = batched.stopped;
        }
        // The files hold the star map's slots and lines and nothing after them.
        if (failure == nullptr && !stopped) failure = CutAfterLastStar(walk);
    }

    files.Close(map);
    const bool mapped_closed = files.Close(mapped.handle);
    const bool text_closed = files.Close(text.handle);
    if (!failure && !mapped_closed) failure = CANNOT_WRITE_MAPPED;
    if (!failure && !text_closed) failure = CANNOT_WRITE_TEXT;
    if (failure) {
        out << failure << std::flush;
        return 1;
    }
    if (stopped) {
        out.flush();
        return RUN_STOPPED;
    }
    out << counts.in_range << " IN RANGE\n"
        << counts.out_of_range << " OUT OF RANGE\n"
        << counts.already_mapped << " ALREADY MAPPED\n"
        << counts.ignored << " IGNORED\n"
        << std::flush;
    return 0;
}

}  // namespace starsift
