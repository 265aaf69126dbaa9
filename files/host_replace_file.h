// Replacing a file whole, on a POSIX host: the one way the programs here write a
// file a user keeps (a model, a picture, a screen or palette dump, an export).
//
// The policy, the same for every caller:
// - A path that is a symbolic link (or a chain of them) replaces the file the link
//   leads to, and the link stays a link, as a plain write into it would go
//   through; a link to a file that is not there yet creates that file.
// - Only a regular file is replaced. A path that is, or leads to, a folder, a
//   device, a FIFO or a socket is refused with a reason and nothing is opened
//   there. A write-protected file is refused, as a plain open for writing would be.
// - The new content goes to a temporary file in the target's own folder, so the
//   rename stays on one file system. It is written fully (short writes go on),
//   flushed to the disk, closed, renamed over the target, and the folder is
//   flushed so the new name survives a power cut.
// - The new file keeps the old file's permission bits (rwx for owner, group and
//   others; owner and group too where the process may give them), or, for a new
//   file, the bits a plain create gives: 0666 less the umask.
// - Every failure gives a reason and leaves the target as it was (a file that was
//   there keeps its bytes, a missing one stays missing) and no temporary behind.
//   The reason names the path as given: "cannot create PATH: ..." (a new file) or
//   "cannot replace PATH: ..." (a file that was there) when the file cannot be
//   put in place, "cannot write PATH: ..." when the bytes cannot be written,
//   flushed or closed.
//   A failure to flush the folder after the rename is not one: the new file is in
//   place and either file is whole.
// - The temporary is named TARGET.tmp-PID-N (PID the writing process, N from 1)
//   and is locked (flock) while it is open. Before a replacement makes its own,
//   it removes the temporaries of the same target left by writers that died: one
//   whose PID is no running process and whose lock nobody holds. Other names are
//   never touched.
// - A stop signal (SIGTERM, SIGINT, SIGHUP) that would end the process by its
//   default action while a temporary exists removes the temporary first; the
//   process then ends by that signal. A signal the program handles or ignores
//   itself is left to it: replacements never change such a handler.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

// The file-system calls a replacement makes once the target is decided, as a
// table of functions so that a test can make any one of them fail. Each returns
// what its POSIX namesake returns and sets errno on failure.
struct FileOps {
    int (*createNew)(const char* path, unsigned mode);  // exclusive create for writing; fd or -1
    int64_t (*write)(int fd, const void* data, size_t size);
    int (*sync)(int fd);  // flush the file's data to the disk
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path);
    int (*syncFolder)(const char* path);            // flush the folder holding path (its new entry)
    int (*link)(const char* from, const char* to);  // a second name; fails when to exists
};

extern FileOps fileOps;

// One file being replaced. Begin, Write as often as needed, Finish, Commit; or
// Abandon at any point (after a failure, or when a set of files is given up).
struct Replacement {
    std::string path;       // as given: the name reasons use
    std::string target;     // the file that is replaced, links followed
    std::string temporary;  // beside target; empty when there is none
    int fd = -1;            // the temporary while it is open
    bool existed = false;   // target was there
    int guardSlot = -1;     // where the temporary is noted for the stop signals; -1 for none
};

// Decides the target and creates its temporary. False with the reason (nothing is
// left behind).
bool BeginReplacement(const std::string& path, Replacement& file, std::string& reason);

// Appends bytes to the temporary. False with the reason; the temporary is then
// abandoned.
bool WriteReplacement(Replacement& file, const void* data, size_t size, std::string& reason);

// Flushes the temporary to the disk and closes it. False with the reason; the
// temporary is then abandoned.
bool FinishReplacement(Replacement& file, std::string& reason);

// Renames the finished temporary over the target and flushes the folder. False
// with the reason; the temporary is then abandoned and the target is as it was.
bool CommitReplacement(Replacement& file, std::string& reason);

// For a file that must appear whole or not at all and never replace one that is
// there: instead of CommitReplacement, the finished temporary gets the target's
// name only while no file has it (a hard link, in one step), and the temporary's
// own name is removed. ALREADY_THERE and FAILED leave the target as it was and
// no temporary. NOT_SUPPORTED: the file system has no hard links; the temporary
// is removed as well and the caller may write the file another way.
enum class PlaceOutcome : uint8_t { PLACED, ALREADY_THERE, NOT_SUPPORTED, FAILED };
PlaceOutcome PlaceNewFile(Replacement& file, std::string& reason);

// Closes and removes the temporary, if any is left; the target is as it was.
void AbandonReplacement(Replacement& file);

// All of it for content at hand: path holds exactly these bytes afterwards, or is
// as it was and reason says why.
bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string& reason);

// What a file of this mode is, in words ("a folder", "a FIFO", ...), for the messages
// that refuse whatever is not a regular file.
const char* FileKindText(mode_t mode);

}  // namespace files
