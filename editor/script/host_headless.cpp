#include "editor/script/host_headless.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "display/display.h"
#include "display/host_png.h"
#include "display/platform.h"
#include "editor/core/frame_loop.h"
#include "editor/script/headless_script.h"
#include "editor/core/messages.h"
#include "editor/core/model_file.h"
#include "files/host_replace_file.h"

using display::DAC_BYTES;
using display::DacPalette;
using display::FRAME_BYTES;
using display::KEY_BUFFER_SIZE;
using display::KeyStatus;
using display::WriteScreenPng;
using files::ReplaceFile;

namespace facetine {

namespace {

enum class Outcome { Continue, LoopEnded, Failed };

// A key enters the buffer with the modifiers named with it (key Shift+Enter): they
// join the status byte while its command runs, whichever frame reads it.
// A key the full buffer drops is told with the script line that typed it; the run
// goes on as the keyboard would.
void PushKey(long lineNumber, bool extended, uint8_t code, uint8_t modifiers) {
    const KeyStatus status{modifiers, modifiers};
    if (extended ? HostPushExtendedKey(code, status) : HostPushKey(code, status)) return;
    facetine::Say("facetine: script line " + std::to_string(lineNumber) + ": the keyboard buffer is full (" +
                  std::to_string(KEY_BUFFER_SIZE) + " keys): " + (extended ? "ext " : "key ") + std::to_string(code) +
                  " is dropped");
}

Outcome Run(long lineNumber, const ScriptCommand& command, std::string& reason) {
    switch (command.op) {
        case ScriptOp::Key: PushKey(lineNumber, false, static_cast<uint8_t>(command.a), command.modifiers); break;
        case ScriptOp::Ext: PushKey(lineNumber, true, static_cast<uint8_t>(command.a), command.modifiers); break;
        case ScriptOp::Text:
            for (char ch : command.word) PushKey(lineNumber, false, static_cast<uint8_t>(ch), 0);
            break;
        case ScriptOp::Flags: HostSetStatusByte(static_cast<uint8_t>(command.a)); break;
        case ScriptOp::Mouse:
            HostAddMouseMotion(command.a, command.b);
            HostSetMouseButtons(static_cast<int16_t>(command.c));
            break;
        case ScriptOp::Tick: HostAddTicks(static_cast<uint32_t>(command.a)); break;
        case ScriptOp::Frame:
            for (int32_t i = 0; i < command.a; ++i)
                if (!RunFrame()) return Outcome::LoopEnded;
            break;
        case ScriptOp::Dump:
            if (!WriteScreenPng(command.word.c_str(), reason)) return Outcome::Failed;
            break;
        case ScriptOp::Raw:
            if (!ReplaceFile(command.word, VideoMemory, FRAME_BYTES, reason)) return Outcome::Failed;
            break;
        case ScriptOp::Palette:
            if (!ReplaceFile(command.word, DacPalette, DAC_BYTES, reason)) return Outcome::Failed;
            break;
    }
    return Outcome::Continue;
}

// The longest script line read: a longer one is an error of its line. A device
// given as the script (/dev/zero) would otherwise be one line without end.
constexpr size_t MAX_SCRIPT_LINE = 65536;

// Reads one line without its line break, as std::getline does (false at the end
// of the input with nothing read), but stops at MAX_SCRIPT_LINE bytes with
// tooLong set.
bool ReadScriptLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
        if (c == '\n') return true;
        if (line.size() == MAX_SCRIPT_LINE) {
            tooLong = true;
            return true;
        }
        line += static_cast<char>(c);
    }
    return !line.empty();
}

}  // namespace

int RunHeadless(const char* scriptPath) {
    std::ifstream file;
    const bool fromStandardInput = std::strcmp(scriptPath, "-") == 0;
    if (!fromStandardInput) {
        file.open(scriptPath, std::ios::binary);
        if (!file) {
            facetine::Say("facetine: cannot open script " + std::string(scriptPath) + ": " + std::strerror(errno));
            return 1;
        }
        // A folder opens like a file but reads as nothing; it would pass for an
        // empty script.
        struct stat info;
        if (::stat(scriptPath, &info) == 0 && S_ISDIR(info.st_mode)) {
            facetine::Say("facetine: cannot read script " + std::string(scriptPath) + ": " + std::strerror(EISDIR));
            return 1;
        }
    }
    std::istream& in = fromStandardInput ? std::cin : file;

    StartProgram();
    StartEditor();
    int status = 0;
    std::string line;
    bool tooLong = false;
    for (long number = 1; ReadScriptLine(in, line, tooLong); ++number) {
        if (tooLong) {
            std::fprintf(stderr, "facetine: script line %ld: longer than %zu bytes\n", number, MAX_SCRIPT_LINE);
            status = 1;
            break;
        }
        ScriptCommand command;
        std::string reason;
        const ScriptLine kind = ParseScriptLine(line, command, reason);
        if (kind == ScriptLine::Blank) continue;
        Outcome outcome = Outcome::Failed;
        if (kind == ScriptLine::Command) outcome = Run(number, command, reason);
        if (outcome == Outcome::Failed) {
            facetine::Say("facetine: script line " + std::to_string(number) + ": " + reason);
            status = 1;
            break;
        }
        if (outcome == Outcome::LoopEnded) break;
    }
    // A script that stops being readable part of the way is not taken as ended.
    if (status == 0 && in.bad()) {
        facetine::Say("facetine: cannot read script " + std::string(scriptPath) + ": " + std::strerror(errno));
        status = 1;
    }
    // A failed save was reported when it happened and the script went on, as the
    // editor goes on; the run as a whole did not do what it was asked.
    if (status == 0 && FailedSaves() > 0) status = 1;
    StopEditor();
    return status;
}

}  // namespace facetine
