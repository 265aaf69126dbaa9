// ZEB: hands the command-line words to the game as one message.
#include <cstdio>
#include <string_view>
#include <vector>

#include "zeb/host.h"
#include "zeb/in_game.h"
#include "zeb/zeb_run.h"

using zeb::HostInGameSetting;
using zeb::HostMessageFiles;
using zeb::RunZeb;
using zeb::ZebOutcome;

int main(int argc, char** argv) {
    // Skips argv[0], the program's name; the views point into argv, which outlives the run.
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const ZebOutcome outcome = RunZeb(IsInGame(HostInGameSetting()), words, HostMessageFiles());
    std::fwrite(outcome.console.data(), 1, outcome.console.size(), stdout);
    // Flushed before the diagnostic is written, so the two keep this order when both streams share
    // a terminal.
    std::fflush(stdout);
    if (!outcome.diagnostic.empty()) std::fprintf(stderr, "zeb: %s\n", outcome.diagnostic.c_str());
    return outcome.exitStatus;
}
