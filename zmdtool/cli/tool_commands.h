// The four commands of zmdtool, each on a parsed command line. Messages go to
// standard error, reports to standard output. Returns the exit status: 0 done,
// 1 a file could not be read, used or written (and nothing was written).
#pragma once
#include "zmdtool/cli/command_line.h"

namespace zmdtool {

int RunToolCommand(const ToolCommand& command);

}  // namespace zmdtool
