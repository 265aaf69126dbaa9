// The host side: the command line with its -- options and data folder, the key
// wait on a pipe and on a terminal, and the file services' create rule.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "starsift/host/host_file_services.h"
#include "starsift/host/host_key_wait.h"
#include "testsupport/terminal_process.h"
#include "starsift/host/host_options.h"
#include "starsift/tests/scan_fixture.h"

using starsift::FileServices;
using starsift::HostFileServices;
using starsift::HostOptions;
using starsift::ReadHostOptions;
using starsift::WaitForKey;

namespace {

using Args = std::vector<std::string>;

TEST(HostOptions, OptionsAnywhereTheRestPositional) {
    struct Case {
        Args args;
        const char* env;
        std::string data_dir;
        int threads;
        Args positional;
    };
    const Case cases[] = {
        {{}, nullptr, "", 0, {}},
        {{"1", "2", "3", "10", "10", "10", "F"}, nullptr, "", 0, {"1", "2", "3", "10", "10", "10", "F"}},
        {{"--data-dir", "maps", "1", "2"}, nullptr, "maps", 0, {"1", "2"}},
        {{"1", "--data-dir", "maps", "2", "--threads", "3", "Vekel"}, nullptr, "maps", 3, {"1", "2", "Vekel"}},
        {{}, "from-env", "from-env", 0, {}},
        {{"--data-dir", "flag"}, "from-env", "flag", 0, {}},
        {{"--data-dir", ""}, "from-env", "", 0, {}},
        {{}, "", "", 0, {}},
        {{"--threads", "4096"}, nullptr, "", 4096, {}},
        {{"--data-dir", "a", "--data-dir", "b"}, nullptr, "b", 0, {}},
        // A lone -- ends the options; a single dash is an ordinary argument.
        {{"0", "--", "--data-dir", "x", "--"}, nullptr, "", 0, {"0", "--data-dir", "x", "--"}},
        {{"-5", "-", "-3"}, nullptr, "", 0, {"-5", "-", "-3"}},
    };
    for (const Case& c : cases) {
        HostOptions o;
        std::string reason;
        EXPECT_TRUE(ReadHostOptions(c.args, c.env, o, reason)) << reason;
        EXPECT_EQ(o.data_dir, c.data_dir);
        EXPECT_EQ(o.threads, c.threads);
        EXPECT_EQ(o.positional, c.positional);
    }
}

TEST(HostOptions, UnreadableOptionsAreErrors) {
    const Args cases[] = {
        {"--data-dir"},        {"1", "--threads"},  {"--threads", "0"}, {"--threads", "-2"}, {"--threads", "x"},
        {"--threads", "4097"}, {"--threads", "2x"}, {"--threads", ""},  {"--verbose"},       {"--data-dir=maps"},
    };
    for (const Args& args : cases) {
        HostOptions o;
        std::string reason;
        EXPECT_FALSE(ReadHostOptions(args, nullptr, o, reason)) << args[0];
        EXPECT_NE(reason, "") << args[0];
    }
}

TEST(KeyWait, TakesOneByteOfInputOrItsEnd) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], "xy", 2), 2);
    close(p[1]);
    WaitForKey(p[0]);
    char rest[4] = {};
    EXPECT_EQ(read(p[0], rest, sizeof rest), 1);
    EXPECT_EQ(rest[0], 'y');
    WaitForKey(p[0]);  // at the end of input it returns as well
    close(p[0]);
}

TEST(KeyWait, OnATerminalReadsOneKeyWithoutEchoAndRestoresTheTerminal) {
    int master = -1, terminal = -1;
    ASSERT_TRUE(terminal::OpenPseudoTerminal(master, terminal));
    struct termios before;
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    ASSERT_TRUE(before.c_lflag & ICANON);

    // The key is typed only once the wait has turned echo and line input off; an
    // arrow key's further bytes come with it. No Enter follows.
    std::atomic<bool> typed{false};
    std::thread typist([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        struct termios now;
        while (std::chrono::steady_clock::now() < give_up) {
            if (tcgetattr(terminal, &now) == 0 && !(now.c_lflag & (ECHO | ICANON))) {
                typed = write(master, "\x1b[A", 3) == 3;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const char enter = '\n';  // let the wait end so that the test can fail
        (void)!write(master, &enter, 1);
    });
    WaitForKey(terminal);
    typist.join();
    EXPECT_TRUE(typed);

    struct termios after;
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);

    // Nothing was echoed (an echo is on the terminal's other side before the key
    // can be read), and the rest of the key is not left waiting.
    struct pollfd echoed = {master, POLLIN, 0};
    EXPECT_EQ(poll(&echoed, 1, 0), 0);
    const int flags = fcntl(terminal, F_GETFL);
    fcntl(terminal, F_SETFL, flags | O_NONBLOCK);
    struct termios raw = after;
    raw.c_lflag &= ~tcflag_t(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(terminal, TCSANOW, &raw);
    char left[8];
    EXPECT_LE(read(terminal, left, sizeof left), 0);
    close(terminal);
    close(master);
}

TEST(HostFileServices, CreateMakesOnlyNewFilesAndWritesAreRaw) {
    scan_fixture::TempDir dir;
    const std::string path = (dir / "STARMAP2.BIN").string();
    HostFileServices files;
    EXPECT_EQ(files.OpenReadWrite(path), FileServices::NO_FILE);

    const FileServices::Handle created = files.Create(path);
    ASSERT_NE(created, FileServices::NO_FILE);
    EXPECT_EQ(files.Length(created), 0);
    EXPECT_EQ(files.WriteAt(created, 3, "\r\n\x1a", 3), 3);  // no translation, gap before
    EXPECT_EQ(files.Length(created), 6);
    char back[8] = {};
    EXPECT_EQ(files.ReadAt(created, 2, back, sizeof back), 4);
    EXPECT_EQ(std::string(back, 4), std::string("\0\r\n\x1a", 4));
    EXPECT_TRUE(files.Close(created));

    // A file that is there is never created anew, so it is never emptied.
    EXPECT_EQ(files.Create(path), FileServices::NO_FILE);
    EXPECT_EQ(scan_fixture::ReadFile(dir / "STARMAP2.BIN"), std::string("\0\0\0\r\n\x1a", 6));
    EXPECT_TRUE(files.Remove(path));
    EXPECT_FALSE(files.Remove(path));
}

}  // namespace
