// zmdtool's import on the web page: the command line's own code (zmdtool/cli,
// formats, mesh and render, compiled here by path) in a module of its own,
// zmdtool.js, which the page loads the first time a file is to be imported.
//
// The page writes the file to import (and an OBJ file's material files beside it)
// into the module's file system, makes that folder the current one and calls
// WebZmdtool with the words of a command line, one a line: "import", the input,
// the output, the options, exactly as zmdtool takes them. The words are read by
// zmdtool's own parser and the import runs as RunToolCommand runs it, so the
// fitting, the colours and every message are the command line's; the messages
// reach the page through the module's print and printErr. Only import is run here:
// the other verbs belong to the command line.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "web/host_meshopt.h"
#include "zmdtool/cli/command_line.h"
#include "zmdtool/cli/tool_commands.h"

using zmdtool::CoarseSimplifierWanted;
using zmdtool::ParseCommandLine;
using zmdtool::ResetCoarseSimplifierWanted;
using zmdtool::RunToolCommand;
using zmdtool::ToolCommand;
using zmdtool::ToolVerb;

extern "C" {

// Runs "zmdtool WORDS..." for an import. Exit status as the program's: 0 done, 1
// a file that cannot be read, used or written, 2 a command line it cannot use.
EMSCRIPTEN_KEEPALIVE int WebZmdtool(const char* lines) {
    std::vector<std::string> words{"zmdtool"};
    std::string word;
    for (const char* at = lines; *at; ++at) {
        if (*at == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += *at;
        }
    }
    if (!word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());

    ToolCommand command;
    std::string error;
    if (!ParseCommandLine(static_cast<int>(argv.size()), argv.data(), command, error)) {
        std::fprintf(stderr, "zmdtool: %s\n", error.c_str());
        return 2;
    }
    if (command.verb != ToolVerb::Import) {
        std::fprintf(stderr, "zmdtool: the page runs import only; the other commands are the command line's\n");
        return 2;
    }
    ResetCoarseSimplifierWanted();
    const int status = RunToolCommand(command);
    if (status == 0 && CoarseSimplifierWanted()) {
        // The import went through a stand-in for the coarse simplifier; what it
        // wrote is not what the command line writes.
        std::remove(command.output.c_str());
        std::fprintf(stderr,
                     "zmdtool: %s needs meshoptimizer's coarse simplifier to fit the budget, which the page does "
                     "not have: import it with build/zmdtool import; nothing imported\n",
                     command.input.c_str());
        return 1;
    }
    return status;
}

}  // extern "C"

int main() { return 0; }
