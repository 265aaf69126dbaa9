// Star names on the console, made safe to show on a terminal by the programs' one
// rule (safetext::TerminalText in files/terminal_text.h: control bytes and bytes
// of no UTF-8 sequence as \xNN), with one difference: a byte of no UTF-8 sequence
// from 0xA0 up, a Latin-1 or code-page letter such as an older star map may hold,
// is printed as it is, as the name text always was. A name can thus neither move
// the cursor nor start an escape sequence, and every ordinary name, ASCII, UTF-8
// or Latin-1, comes out byte for byte. Other text from files and arguments goes
// through safetext::TerminalText itself.
#pragma once
#include <string>
#include <string_view>

namespace starsift {

void AppendConsoleName(std::string& out, std::string_view name);

std::string ConsoleName(std::string_view name);

}  // namespace starsift
