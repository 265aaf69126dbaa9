// The caged reader: what the child may not do (write, keep descriptors), how it
// ends (a signal, the time limit, the memory limit, an exception) and what comes
// back from it (the mesh, bit for bit).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/formats/host_reader_cage.h"
#include "zmdtool/formats/mesh_wire.h"
#include "zmdtool/tests/golden.h"

namespace {

namespace fs = std::filesystem;
using zmdtool::FolderNames;
using zmdtool::FreshFolder;
using zmdtool::ReaderEnd;
using zmdtool::ReaderLimits;
using zmdtool::ReaderOutcome;
using zmdtool::ReadTestFile;
using zmdtool::SourceColour;
using zmdtool::SourceMesh;
using zmdtool::WriteTestFile;

// The child cannot set variables of the test, so what it finds out travels back as the text of its
// outcome.
ReaderOutcome Message(const std::string& text) {
    ReaderOutcome outcome;
    outcome.message = text;
    return outcome;
}

// What an attempt to change the file system gave in the child: "refused" or
// "done", one word per attempt.
std::string Attempts(const std::vector<int>& results) {
    // Only the sign of a result counts: a descriptor or 0 means the call went through, whatever
    // the reason for a refusal may be.
    std::string words;
    for (const int r : results) words += r < 0 ? "refused " : "done ";
    return words;
}

TEST(ReaderCage, TheChildChangesNoFile) {
    const fs::path folder = FreshFolder("cage-no-writes");
    const fs::path kept = folder / "kept.txt";
    WriteTestFile(kept, "the same bytes\n");
    struct stat before {};
    ASSERT_EQ(::stat(kept.c_str(), &before), 0);
    // The paths are built before the child starts, so its work is little more than the system
    // calls under test.
    const std::string keptPath = kept, newPath = folder / "new.txt", folderPath = folder / "sub";
    auto work = [&]() {
        std::vector<int> results;
        results.push_back(::open(newPath.c_str(), O_WRONLY | O_CREAT, 0644));
        results.push_back(::open(keptPath.c_str(), O_WRONLY | O_TRUNC));
        // Opening for reading and writing must be refused in itself, though nothing is written
        // through it.
        results.push_back(::open(keptPath.c_str(), O_RDWR));
        results.push_back(::open(keptPath.c_str(), O_WRONLY | O_APPEND));
        results.push_back(::unlink(keptPath.c_str()));
        results.push_back(::rename(keptPath.c_str(), newPath.c_str()));
        results.push_back(::mkdir(folderPath.c_str(), 0755));
        results.push_back(::chmod(keptPath.c_str(), 0600));
        results.push_back(::truncate(keptPath.c_str(), 0));
        results.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
        // Reading stays: a model names its textures.
        const int reading = ::open(keptPath.c_str(), O_RDONLY);
        char byte = 0;
        // The 't' is the first byte of the kept text. Reading it shows that reading works and also
        // that the attempts to truncate the file before it left the text alone.
        const bool read = reading >= 0 && ::read(reading, &byte, 1) == 1 && byte == 't';
        return Message(Attempts(results) + (read ? "read" : "not read"));
    };
    ReaderOutcome outcome;
    std::string stopped;
    ASSERT_TRUE(zmdtool::RunCaged(ReaderLimits{}, work, outcome, stopped)) << stopped;
    EXPECT_EQ(outcome.message, "refused refused refused refused refused refused refused refused refused refused read");
    // The parent looks for itself and does not rely on the child's words: the text shows no
    // truncation, the folder no new, renamed or removed name, and the mode below no chmod.
    EXPECT_EQ(ReadTestFile(kept), "the same bytes\n");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"kept.txt"});
    struct stat info {};
    ASSERT_EQ(::stat(keptPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode, before.st_mode);
}

TEST(ReaderCage, TheChildHoldsNoDescriptorButThePipe) {
    const fs::path folder = FreshFolder("cage-descriptors");
    WriteTestFile(folder / "open.txt", "x");
    // Held open across the whole RunCaged call, so that there is a descriptor the child could
    // inherit; it is closed only afterwards.
    const int held = ::open((folder / "open.txt").c_str(), O_RDONLY);  // not close-on-exec
    ASSERT_GE(held, 0);
    auto work = [&]() {
        std::string open;
        // fcntl with F_GETFD fails on a number that is not open, so this lists the open
        // descriptors below 1024 without changing them.
        for (int fd = 0; fd < 1024; ++fd) {
            if (::fcntl(fd, F_GETFD) >= 0) open += std::to_string(fd) + " ";
        }
        // 0, 1 and 2 read nothing and take nothing.
        char byte = 0;
        const bool quiet = ::read(0, &byte, 1) == 0 && ::write(1, "x", 1) < 0 && ::write(2, "x", 1) < 0;
        return Message(open + (quiet ? "quiet" : "not quiet"));
    };
    ReaderOutcome outcome;
    std::string stopped;
    ASSERT_TRUE(zmdtool::RunCaged(ReaderLimits{}, work, outcome, stopped)) << stopped;
    ::close(held);
    // Besides the three standard numbers only 3 is left, the pipe that carries the answer. The
    // held file would show up as a further number.
    EXPECT_EQ(outcome.message, "0 1 2 3 quiet");
}

// One way for the reader to end without an answer, with the limits it runs under and the exact
// text expected in stopped. The work is a plain function pointer, so these functions capture
// nothing.
struct Ending {
    const char* name;
    void (*work)();
    double seconds;
    uint64_t bytes;
    const char* stopped;
};

void Segfault() { ::raise(SIGSEGV); }
void Abort() { std::abort(); }
// Being volatile, each step of the loop is an access the compiler has to keep; an endless loop
// without one may be assumed to end and be removed.
volatile uint64_t spins = 0;
void Spin() {
    for (;;) spins = spins + 1;
}
// Uses no processor time, unlike Spin, yet must end with the same message: the limit is on time
// passed, not on time spent computing.
void Sleep() { ::pause(); }
// Grows by 1 MiB at a time and keeps every block, so the limit of 64 MiB is met after many small
// requests. Filling with 'x' makes the memory really used and not just reserved.
void Allocate() {
    std::vector<std::vector<char>> blocks;
    for (;;) blocks.emplace_back(size_t(1) << 20, 'x');
}
// A single request of 8 GiB against a limit of 1 GiB, so the very first allocation is too large.
// Passing the block to a write of no bytes gives it a use, which keeps the allocation from being
// dropped as needless.
void AllocateAtOnce() {
    std::vector<char> block(size_t(8) << 30, 'x');
    ::write(3, block.data(), 0);
}
// Status 0 looks like success, but no message was sent. The parent must judge by the answer and
// not by the exit status alone.
void ExitAtOnce() { _exit(0); }

// clang-format off
const Ending ENDINGS[] = {
    {"segfault",         Segfault,       30.0, uint64_t(2) << 30,  "the reader stopped (segmentation fault)"},
    {"abort",            Abort,          30.0, uint64_t(2) << 30,  "the reader stopped (aborted)"},
    {"spin",             Spin,           0.3,  uint64_t(2) << 30,  "the reader took longer than 0.3 s"},
    {"sleep",            Sleep,          0.3,  uint64_t(2) << 30,  "the reader took longer than 0.3 s"},
    {"allocate",         Allocate,       30.0, uint64_t(64) << 20, "the reader needed more than 64 MiB"},
    {"allocate_at_once", AllocateAtOnce, 30.0, uint64_t(1) << 30,  "the reader needed more than 1 GiB"},
    {"exit_at_once",     ExitAtOnce,     30.0, uint64_t(2) << 30,  "the reader stopped (broken answer)"},
};
// clang-format on

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class ReaderCageEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ReaderCageEnding, GivesItsOneMessage) {
    const Ending& e = GetParam();
    ReaderLimits limits;
    limits.seconds = e.seconds;
    limits.bytes = e.bytes;
    ReaderOutcome outcome;
    std::string stopped;
    // "went on" would be sent only if the work returned. RunCaged would then have a whole answer
    // and succeed, and the check below would fail.
    auto work = [&]() {
        e.work();
        return Message("went on");
    };
    EXPECT_FALSE(zmdtool::RunCaged(limits, work, outcome, stopped));
    EXPECT_EQ(stopped, e.stopped);
}

// The names become part of the test names, where googletest takes only letters, digits and
// underscores; that is why the table writes "allocate_at_once".
INSTANTIATE_TEST_SUITE_P(Endings, ReaderCageEnding, ::testing::ValuesIn(ENDINGS),
                         [](const auto& info) { return std::string(info.param.name); });

// The state letter of process pid in /proc, or '-' when it is gone.
char ProcessState(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(stat.c_str(), "r");
    if (file == nullptr) return '-';
    char state = '-';
    // The process number and the name in parentheses are skipped with %*, which fscanf does not
    // count, so a result of 1 means that the state letter was read.
    if (std::fscanf(file, "%*d (%*[^)]) %c", &state) != 1) state = '-';
    std::fclose(file);
    return state;
}

TEST(ReaderCage, TheReaderEndsWhenZmdtoolEnds) {
    // A process that runs a reader that never ends, and is then killed.
    const pid_t runner = ::fork();
    ASSERT_GE(runner, 0);
    // This branch runs in the forked copy of the test program. It must leave through _exit, or it
    // would go on to run the remaining tests a second time.
    if (runner == 0) {
        ReaderOutcome outcome;
        std::string stopped;
        ReaderLimits limits;
        limits.seconds = 300.0;
        zmdtool::RunCaged(
            limits,
            []() -> ReaderOutcome {
                for (;;) ::pause();
            },
            outcome, stopped);
        _exit(0);
    }
    // Its reader, once it has started.
    pid_t reader = -1;
    // The kernel lists children by thread. The first thread of a process has the number of the
    // process, hence the runner's number twice.
    const std::string children = "/proc/" + std::to_string(runner) + "/task/" + std::to_string(runner) + "/children";
    // Waits up to 1000 * 10 ms, about 10 s, for the reader to appear, and stops as soon as a
    // number is read.
    for (int tries = 0; tries < 1000 && reader < 0; ++tries) {
        FILE* file = std::fopen(children.c_str(), "r");
        if (file != nullptr) {
            int pid = -1;
            if (std::fscanf(file, "%d", &pid) == 1) reader = pid;
            std::fclose(file);
        }
        if (reader < 0) ::usleep(10000);
    }
    ASSERT_GT(reader, 0) << "the reader did not start";
    ::kill(runner, SIGKILL);
    // The runner was killed with SIGKILL and had no chance to tidy up, so the end of its reader
    // cannot depend on code in the runner. Waiting for it here makes sure it is gone before the
    // reader is looked at.
    int status = 0;
    ::waitpid(runner, &status, 0);
    // The reader goes too (gone, or a zombie until init takes it), long before its
    // limit of 300 s.
    char state = ProcessState(reader);
    // Allows up to 500 * 10 ms, about 5 s. That is far below 300 s, so the reader's own time limit
    // cannot be what ended it.
    for (int tries = 0; tries < 500 && state != '-' && state != 'Z'; ++tries) {
        ::usleep(10000);
        state = ProcessState(reader);
    }
    EXPECT_TRUE(state == '-' || state == 'Z') << "the reader is still there, state " << state;
    // Keeps a failed test from leaving the reader behind until its limit runs out.
    if (state != '-' && state != 'Z') ::kill(reader, SIGKILL);
}

TEST(ReaderCage, AnExceptionBecomesTheReadersMessage) {
    ReaderOutcome outcome;
    std::string stopped;
    auto work = []() -> ReaderOutcome { throw std::runtime_error("bad chunk"); };
    // RunCaged gives true here: the reader did answer, and its answer is that it failed. False,
    // with a text in stopped, is for a reader that gave no usable answer.
    ASSERT_TRUE(zmdtool::RunCaged(ReaderLimits{}, work, outcome, stopped)) << stopped;
    EXPECT_EQ(outcome.end, ReaderEnd::Failed);
    EXPECT_EQ(outcome.message, "bad chunk");
}

TEST(ReaderCage, TheMeshComesBackBitForBit) {
    ReaderOutcome sent;
    sent.end = ReaderEnd::Read;
    SourceMesh& mesh = sent.mesh;
    // Values that a detour through float or text could spoil: 0.1 has no exact float, -0.0 has
    // only its sign to lose, 1e300 is past the float range and 5e-324 is the smallest double above
    // zero.
    mesh.AddVertex(0.1, -0.0, 1e300);
    mesh.AddVertex(3.0, 4.5, -7.25);
    mesh.AddVertex(5e-324, 2.0, 0.0);
    for (const uint32_t c : {0u, 1u, 2u}) mesh.corners.push_back(c);
    SourceColour colour;
    colour.red = 0.9;
    colour.green = 1.0 / 3.0;
    colour.preferred = 77;
    colour.known = true;
    mesh.EndFace(colour);
    // The length 8 is given because the text holds a zero byte; without it the string would end
    // after "two". It comes back whole only if lengths are sent and not terminators.
    mesh.warnings = {"one", std::string("two\0zero", 8)};
    mesh.trianglesOnly = true;
    ReaderOutcome outcome;
    std::string stopped;
    ASSERT_TRUE(zmdtool::RunCaged(
        ReaderLimits{}, [&]() { return sent; }, outcome, stopped))
        << stopped;
    EXPECT_EQ(zmdtool::EncodeReaderOutcome(outcome), zmdtool::EncodeReaderOutcome(sent));
    ASSERT_EQ(outcome.mesh.positions.size(), 9u);
    // Compared as bytes, since == takes -0.0 and 0.0 for equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(outcome.mesh.positions.data(), mesh.positions.data(), 9 * sizeof(double)), 0);
    EXPECT_EQ(outcome.mesh.ColourOf(0).preferred, 77);
    EXPECT_TRUE(outcome.mesh.ColourOf(0).known);
    EXPECT_EQ(outcome.mesh.warnings, mesh.warnings);
    EXPECT_TRUE(outcome.mesh.trianglesOnly);
}

}  // namespace
