// One line of a headless script, read into a command. A line holds one command and
// its arguments separated by blanks; "#" starts a comment; numbers are decimal or
// 0x-prefixed hex, with an optional sign.
//
//   key N|NAME       character code N (1..255) into the keyboard buffer
//   ext N|NAME       extended key, scan code N (0..255): read as 0, then N
//                    (NAME: a key name, see key_names.h; its modifiers are held
//                    for that key alone)
//   text WORD        each character of WORD as its code
//   flags N          keyboard status byte := N (0..255)
//   mouse DX DY [B]  motion counters grow by DX, DY (-32768..32767); buttons := B (0..7, default 0)
//   tick N           timer ticks grow by N (0..2147483647)
//   frame [N]        N frames (0..2147483647, default 1)
//   dump FILE        the screen as a 320 x 200 RGB PNG
//   raw FILE         the screen's 64000 palette indices
//   palette FILE     the 768 DAC bytes
// A FILE is a relative path that stays inside the folder the script runs in: an
// absolute one, or one that climbs out with "..", is an error of its line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace facetine {

enum class ScriptOp { Key, Ext, Text, Flags, Mouse, Tick, Frame, Dump, Raw, Palette };

struct ScriptCommand {
    ScriptOp op = ScriptOp::Frame;
    int32_t a = 0;          // the first number (key, ext, flags, tick, frame count, mouse DX)
    int32_t b = 0;          // mouse DY
    int32_t c = 0;          // mouse buttons
    uint8_t modifiers = 0;  // key, ext: status byte bits held while that key is read
    std::string word;       // text WORD or a file name
};

enum class ScriptLine { Blank, Command, Error };

// Reads one line (without its line break; a trailing carriage return is ignored).
// On Error, reason says what was expected.
ScriptLine ParseScriptLine(std::string_view line, ScriptCommand& command, std::string& reason);

}  // namespace facetine
