#include "starsift/host/host_key_wait.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace starsift {

namespace {

// The terminal's settings while the wait has them changed, for the signal handler.
int g_terminal_fd = -1;
struct termios g_saved_terminal;

extern "C" void RestoreTerminalAndStop(int signal_number) {
    if (g_terminal_fd >= 0) tcsetattr(g_terminal_fd, TCSANOW, &g_saved_terminal);
    // The signal is blocked while its handler runs, so the raised one takes its default action
    // once this returns.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void ReadOneByte(int fd) {
    unsigned char byte;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace

void WaitForKey(int fd) {
    struct termios saved;
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
        ReadOneByte(fd);
        return;
    }
    struct termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // Stored before the descriptor, which tells the handler that these settings are valid.
    g_saved_terminal = saved;
    g_terminal_fd = fd;
    const int stop_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    struct sigaction previous[4];
    struct sigaction restore = {};
    restore.sa_handler = RestoreTerminalAndStop;
    sigemptyset(&restore.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(stop_signals[i], &restore, &previous[i]);

    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        ReadOneByte(fd);
        // A key that sends several bytes (an arrow, a function key) counts once.
        tcflush(fd, TCIFLUSH);
    }
    tcsetattr(fd, TCSANOW, &saved);

    for (int i = 0; i < 4; ++i) sigaction(stop_signals[i], &previous[i], nullptr);
    g_terminal_fd = -1;
}

}  // namespace starsift
