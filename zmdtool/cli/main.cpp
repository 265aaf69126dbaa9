// zmdtool: model files in and out of the editor's format from the command line.
// Exit status: 0 on success, 1 when a file cannot be read, used or written,
// 2 for a command line that cannot be used.
#include <cstdio>
#include <string>

#include "files/terminal_text.h"
#include "quorin_version.h"
#include "zmdtool/cli/command_line.h"
#include "zmdtool/cli/tool_commands.h"

using zmdtool::ParseCommandLine;
using zmdtool::RunToolCommand;
using zmdtool::ToolCommand;
using zmdtool::ToolVerb;
using zmdtool::USAGE_TEXT;

int main(int argc, char** argv) {
    ToolCommand command;
    std::string error;
    if (!ParseCommandLine(argc, argv, command, error)) {
        std::fprintf(stderr, "zmdtool: %s\n\n%s", safetext::TerminalText(error).c_str(), USAGE_TEXT);
        return 2;
    }
    if (command.verb == ToolVerb::Help) {
        std::fputs(USAGE_TEXT, stdout);
        return 0;
    }
    if (command.verb == ToolVerb::Version) {
        std::printf("zmdtool %s\n", QUORIN_VERSION);
        return 0;
    }
    return RunToolCommand(command);
}
