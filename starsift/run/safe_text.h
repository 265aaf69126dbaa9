// Text from a file or an argument made safe to show on a terminal: control bytes
// (0x00 to 0x1F and 0x7F, C1 controls written as UTF-8, and stray bytes 0x80 to
// 0x9F that no UTF-8 sequence holds) become \xNN, so a name or a path can neither
// move the cursor nor start an escape sequence. Every other byte is kept as it is,
// printable ASCII, UTF-8 and Latin-1 letters alike, so ordinary text comes out
// unchanged.
#pragma once
#include <string>
#include <string_view>

std::string TerminalSafe(std::string_view text);

// The same, appended to out.
void AppendTerminalSafe(std::string& out, std::string_view text);
