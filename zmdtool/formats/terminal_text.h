// Text from files and arguments made safe to print on a terminal: a message
// that names a path, a material or a library's error text must not carry the
// control bytes that move a terminal's cursor, change its colours or its title.
#pragma once
#include <string>

namespace zmdtool {

// text with every control byte (0x00..0x1F and 0x7F) and every control
// character of UTF-8's C1 range (U+0080..U+009F) written as \xNN, one escape per
// byte. Printable text, non-ASCII letters included, stays byte for byte.
std::string TerminalSafe(const std::string& text);

}  // namespace zmdtool
