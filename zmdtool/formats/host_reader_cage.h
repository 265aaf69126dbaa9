// The reader of other formats (asset_import.h) in a cage: a child process that
// can read files but write none, under a time and a memory limit, hands its mesh
// back over a pipe. The Open Asset Import Library parses untrusted files with
// faults of its own (crashes, endless loops, unbounded allocations); in the child
// they end the child, and zmdtool gives one message.
//
// The child is a fork of zmdtool without exec: it shares the program's code and
// settings as they are (sanitizer builds and fuzz targets included, which cannot
// re-exec themselves as zmdtool), and zmdtool is still single-threaded when it
// reads. In the child, before the reader runs:
//   - every descriptor but the pipe is closed (0, 1, 2 read /dev/null);
//   - signals are back at their defaults, so a fault ends it by its signal;
//   - no file may grow (RLIMIT_FSIZE 0), no core is written (RLIMIT_CORE 0);
//   - the address space and the data may grow by limits.bytes beyond what the
//     child holds at the fork (RLIMIT_AS, RLIMIT_DATA);
//   - the processor time is bounded a second beyond limits.seconds (RLIMIT_CPU);
//   - a seccomp filter (libseccomp) refuses, with EACCES, every open for writing,
//     every change to the file system, sockets, exec and ptrace; reading stays.
// zmdtool kills the child when limits.seconds of wall-clock time have passed, and
// the child ends with zmdtool whenever zmdtool ends (PR_SET_PDEATHSIG).
#pragma once
#include <functional>
#include <string>

#include "zmdtool/formats/asset_import.h"
#include "zmdtool/formats/mesh_wire.h"
#include "zmdtool/formats/reader_limits.h"

namespace zmdtool {

// Runs work in a caged child and gives back the outcome it returned (an exception
// escaping work becomes Failed with its text; a failed allocation OutOfMemory).
// False when the child gave no whole answer, with stopped "the reader stopped
// (segmentation fault)", "the reader took longer than 30 s" or the like.
bool RunCaged(const ReaderLimits& limits, const std::function<ReaderOutcome()>& work, ReaderOutcome& outcome,
              std::string& stopped);

// As ReadAssetFile, in the cage. A child that dies, runs out of time or memory,
// or answers with a broken message gives Failed and, in reason, "cannot read
// PATH as a model: the reader stopped (segmentation fault)", "... the reader took
// longer than 30 s" or "... the reader needed more than 2 GiB".
AssetRead ReadAssetFileCaged(const std::string& path, const ReaderLimits& limits, SourceMesh& mesh,
                             std::string& reason);

}  // namespace zmdtool
