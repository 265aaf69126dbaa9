#include "zmdtool/formats/host_reader_cage.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "files/terminal_text.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/mesh_wire.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZMDTOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZMDTOOL_ASAN 1
#endif
#endif
#ifdef ZMDTOOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
// The allocator's hooks, which GCC's runtime has without a header of them.
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void* p);
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
}
#endif

namespace zmdtool {

namespace {

// The child's end of the pipe, moved to this number before the rest are closed.
constexpr int ANSWER_FD = 3;

// Set by the child when an allocation failed, however the reader went on.
volatile sig_atomic_t allocationFailed = 0;

void AllocationFailed() {
    allocationFailed = 1;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

// Writes all of bytes to fd; false when the pipe is gone.
bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The message goes into the pipe as it is made: the mesh is not copied into one
// string first. The pipe is closed before the child ends, so that zmdtool has
// the whole answer while the child's memory is still being given back.
[[noreturn]] void Answer(const ReaderOutcome& outcome) {
    const bool written =
        WriteReaderOutcome(outcome, [](const char* bytes, size_t size) { return WriteAll(ANSWER_FD, bytes, size); });
    _exit(written && ::close(ANSWER_FD) == 0 ? 0 : 1);
}

// The answer for memory that ran out, made before the reader starts: when it is
// sent, no allocation may be left to make it.
const std::string* outOfMemoryAnswer = nullptr;

[[noreturn]] void AnswerOutOfMemory() {
    _exit(WriteAll(ANSWER_FD, outOfMemoryAnswer->data(), outOfMemoryAnswer->size()) ? 0 : 1);
}

uint64_t StatusBytes(const char* field);

// The child's limits of address space and data, in bytes.
uint64_t spaceLimit = 0;
uint64_t dataLimit = 0;
uint64_t memoryLimit = 0;

#ifdef ZMDTOOL_ASAN
// A sanitizer build's allocator does not fail as the C library's does: it reports
// and ends the process, and its report needs memory of its own (without it, it
// waits for itself for ever). So in such a build the child's limits leave room
// for the sanitizer (SANITIZER_ROOM more), the bytes the reader holds are counted
// as it allocates and frees, and more than the limit ends the child at once with
// the answer for memory. An allocation too large for what is left is reported by
// the sanitizer, and its report tells it from a fault.
constexpr uint64_t SANITIZER_ROOM = uint64_t(1) << 30;
uint64_t heldBytes = 0;

void CountAllocation(const volatile void*, size_t size) {
    heldBytes += size;
    if (heldBytes > memoryLimit) AnswerOutOfMemory();
}

void CountRelease(const volatile void* pointer) {
    if (pointer == nullptr) return;
    const size_t size = __sanitizer_get_allocated_size(pointer);
    heldBytes = size < heldBytes ? heldBytes - size : 0;
}

volatile sig_atomic_t sanitizerOutOfMemory = 0;

void SanitizerReport(const char* report) {
    if (std::strstr(report, "out of memory") != nullptr || std::strstr(report, "allocation-size-too-big") != nullptr ||
        std::strstr(report, "requested allocation size") != nullptr) {
        sanitizerOutOfMemory = 1;
    }
}

// Within an eighth of the memory limit (and the sanitizer's room) of either limit,
// when the allocator ended the process on a mapping that failed without a report.
bool NearMemoryLimit() {
    const uint64_t margin = memoryLimit / 8 + SANITIZER_ROOM;
    return StatusBytes("VmSize:") + margin >= spaceLimit || StatusBytes("VmData:") + margin >= dataLimit;
}

void SanitizerDeath() {
    if (sanitizerOutOfMemory || NearMemoryLimit()) AnswerOutOfMemory();
    ::signal(SIGABRT, SIG_DFL);
    ::raise(SIGABRT);
}
#endif

// What the process holds now, from /proc/self/status ("VmSize:", "VmData:"), in
// bytes; 0 when it cannot be read. Plain system calls and a buffer on the stack,
// so that it works when no allocation does.
uint64_t StatusBytes(const char* field) {
    char text[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    text[size] = '\0';
    const char* at = std::strstr(text, field);
    return at == nullptr ? 0 : std::strtoull(at + std::strlen(field), nullptr, 10) * 1024;
}

void Limit(int resource, uint64_t value) {
    const struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    ::setrlimit(resource, &limit);
}

// Refuses every way of changing a file, the file system or another process, and
// every way out of the process but the pipe. Reading files stays, since a model
// names its textures and material files. False when the filter cannot be set.
bool RefuseWrites() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) return false;
    const uint32_t refuse = SCMP_ACT_ERRNO(EACCES);
    bool good = true;
    const int writeFlags[] = {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND};
    for (const int flag : writeFlags) {
        const scmp_datum_t f = static_cast<scmp_datum_t>(flag);
        good = good && seccomp_rule_add(filter, refuse, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, f, f)) == 0;
        good = good && seccomp_rule_add(filter, refuse, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, f, f)) == 0;
    }
    const int refused[] = {
        SCMP_SYS(openat2),
        SCMP_SYS(creat),
        SCMP_SYS(unlink),
        SCMP_SYS(unlinkat),
        SCMP_SYS(rename),
        SCMP_SYS(renameat),
        SCMP_SYS(renameat2),
        SCMP_SYS(mkdir),
        SCMP_SYS(mkdirat),
        SCMP_SYS(rmdir),
        SCMP_SYS(link),
        SCMP_SYS(linkat),
        SCMP_SYS(symlink),
        SCMP_SYS(symlinkat),
        SCMP_SYS(chmod),
        SCMP_SYS(fchmod),
        SCMP_SYS(fchmodat),
        SCMP_SYS(chown),
        SCMP_SYS(fchown),
        SCMP_SYS(lchown),
        SCMP_SYS(fchownat),
        SCMP_SYS(truncate),
        SCMP_SYS(ftruncate),
        SCMP_SYS(mknod),
        SCMP_SYS(mknodat),
        SCMP_SYS(utime),
        SCMP_SYS(utimes),
        SCMP_SYS(utimensat),
        SCMP_SYS(futimesat),
        SCMP_SYS(setxattr),
        SCMP_SYS(lsetxattr),
        SCMP_SYS(fsetxattr),
        SCMP_SYS(removexattr),
        SCMP_SYS(lremovexattr),
        SCMP_SYS(fremovexattr),
        SCMP_SYS(socket),
        SCMP_SYS(socketpair),
        SCMP_SYS(connect),
        SCMP_SYS(bind),
        SCMP_SYS(execve),
        SCMP_SYS(execveat),
        SCMP_SYS(ptrace),
        SCMP_SYS(process_vm_writev),
        SCMP_SYS(mount),
        SCMP_SYS(umount2),
        SCMP_SYS(kill),
    };
    for (const int call : refused) good = good && seccomp_rule_add(filter, refuse, call, 0) == 0;
    good = good && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return good;
}

[[noreturn]] void RunChild(const ReaderLimits& limits, const std::function<ReaderOutcome()>& work, int answerFd) {
    // Descriptors: the pipe at ANSWER_FD, /dev/null for 0, 1 and 2, nothing else.
    // Both are first moved above the numbers they go to, so that neither lands on
    // the other whatever the program held open.
    const int pipeHigh = ::fcntl(answerFd, F_DUPFD_CLOEXEC, 16);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int nullHigh = null >= 0 ? ::fcntl(null, F_DUPFD_CLOEXEC, 16) : -1;
    if (pipeHigh < 0 || ::dup2(pipeHigh, ANSWER_FD) < 0) _exit(1);
    for (int fd = 0; fd < 3; ++fd) {
        if (nullHigh >= 0) {
            ::dup2(nullHigh, fd);
        } else {
            ::close(fd);
        }
    }
    ::close_range(ANSWER_FD + 1, ~0U, 0);

    // Signals back at their defaults and none blocked: a fault ends the child by its
    // signal, not through a handler zmdtool's host (or a sanitizer) set.
    const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGALRM, SIGTERM, SIGINT};
    for (const int s : faults) ::signal(s, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past RLIMIT_FSIZE fails instead
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    const uint64_t space = StatusBytes("VmSize:");
    const uint64_t data = StatusBytes("VmData:");
    Limit(RLIMIT_FSIZE, 0);
    Limit(RLIMIT_CORE, 0);
    uint64_t room = 0;
#ifdef ZMDTOOL_ASAN
    room = SANITIZER_ROOM;
#endif
    spaceLimit = space + limits.bytes + room;
    dataLimit = data + limits.bytes + room;
    memoryLimit = limits.bytes;
    Limit(RLIMIT_AS, spaceLimit);
    Limit(RLIMIT_DATA, dataLimit);
    Limit(RLIMIT_CPU, static_cast<uint64_t>(std::ceil(limits.seconds)) + 1);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (!RefuseWrites()) {
        ReaderOutcome outcome;
        outcome.message = "the reader's cage cannot be set up";
        Answer(outcome);
    }
    ReaderOutcome outOfMemory;
    outOfMemory.end = ReaderEnd::OutOfMemory;
    const std::string outOfMemoryBytes = EncodeReaderOutcome(outOfMemory);
    outOfMemoryAnswer = &outOfMemoryBytes;
    std::set_new_handler(AllocationFailed);
#ifdef ZMDTOOL_ASAN
    __asan_set_error_report_callback(SanitizerReport);
    __sanitizer_set_death_callback(SanitizerDeath);
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease);
#endif

    ReaderOutcome outcome;
    try {
        outcome = work();
    } catch (const std::bad_alloc&) {
        allocationFailed = 1;
    } catch (const std::exception& e) {
        outcome = ReaderOutcome{};
        outcome.message = e.what();
    } catch (...) {
        outcome = ReaderOutcome{};
        outcome.message = "the reader failed";
    }
    if (allocationFailed) AnswerOutOfMemory();
    Answer(outcome);
}

std::string SignalWords(int signal) {
    switch (signal) {
        case SIGSEGV: return "segmentation fault";
        case SIGABRT: return "aborted";
        case SIGBUS: return "bus error";
        case SIGFPE: return "arithmetic fault";
        case SIGILL: return "illegal instruction";
        case SIGTRAP: return "trap";
        case SIGSYS: return "bad system call";
        default: return "signal " + std::to_string(signal);
    }
}

}  // namespace

bool RunCaged(const ReaderLimits& limits, const std::function<ReaderOutcome()>& work, ReaderOutcome& outcome,
              std::string& stopped) {
    outcome = ReaderOutcome{};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        stopped = std::string("no pipe for the reader: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        stopped = std::string("no process for the reader: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        // The reader ends with zmdtool, however zmdtool ends (it may have ended
        // already, before the request was made).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(1);
        ::close(fds[0]);
        RunChild(limits, work, fds[1]);
    }
    ::close(fds[1]);

    // The answer, until the pipe closes or the time is up. More than the child may
    // hold is not an answer.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limits.seconds);
    std::string answer;
    bool late = false;
    bool tooLong = false;
    char buffer[1 << 16];
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0.0) {
            late = true;
            break;
        }
        struct pollfd ready = {fds[0], POLLIN, 0};
        const int waited = ::poll(&ready, 1, static_cast<int>(std::min(left * 1000.0 + 1.0, 60000.0)));
        if (waited < 0 && errno != EINTR) break;
        if (waited <= 0) continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.size() > limits.bytes + LARGEST_INPUT_FILE) {
            tooLong = true;
            break;
        }
    }
    ::close(fds[0]);
    if (late || tooLong) ::kill(child, SIGKILL);
    // The answer is read while the child ends; it counts only if the child ended
    // well.
    ReaderOutcome answered;
    const bool decoded = !late && !tooLong && DecodeReaderOutcome(answer, answered);
    answer = std::string();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (late || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        stopped = "the reader took longer than " + DescribeSeconds(limits.seconds);
        return false;
    }
    if (WIFSIGNALED(status) && !tooLong) {
        stopped = "the reader stopped (" + SignalWords(WTERMSIG(status)) + ")";
        return false;
    }
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decoded) {
        stopped = "the reader stopped (" +
                  (WIFEXITED(status) && WEXITSTATUS(status) != 0 ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                                 : std::string("broken answer")) +
                  ")";
        return false;
    }
    if (answered.end == ReaderEnd::OutOfMemory) {
        stopped = "the reader needed more than " + DescribeBytes(limits.bytes);
        return false;
    }
    outcome = std::move(answered);
    return true;
}

AssetRead ReadAssetFileCaged(const std::string& path, const ReaderLimits& limits, SourceMesh& mesh,
                             std::string& reason) {
    mesh = SourceMesh{};
    auto read = [&path]() {
        ReaderOutcome outcome;
        std::string error;
        const AssetRead result = ReadAssetFile(path, outcome.mesh, error);
        outcome.end = result == AssetRead::Read        ? ReaderEnd::Read
                      : result == AssetRead::NotAModel ? ReaderEnd::NotAModel
                                                       : ReaderEnd::Failed;
        outcome.message = error;
        return outcome;
    };
    ReaderOutcome outcome;
    std::string stopped;
    if (!RunCaged(limits, read, outcome, stopped)) {
        reason = "cannot read " + safetext::TerminalText(path) + " as a model: " + stopped;
        return AssetRead::Failed;
    }
    switch (outcome.end) {
        case ReaderEnd::Read: mesh = std::move(outcome.mesh); return AssetRead::Read;
        case ReaderEnd::NotAModel: return AssetRead::NotAModel;
        case ReaderEnd::Failed:
        case ReaderEnd::OutOfMemory: break;
    }
    // An exception that escaped the reader carries no path of its own.
    const bool named = outcome.message.rfind(path, 0) == 0 || outcome.message.rfind("cannot read ", 0) == 0;
    reason = named ? outcome.message
                   : "cannot read " + safetext::TerminalText(path) +
                         " as a model: " + safetext::TerminalText(outcome.message);
    return AssetRead::Failed;
}

}  // namespace zmdtool
