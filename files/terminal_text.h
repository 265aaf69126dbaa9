// Text from a file, an argument or the environment made safe to print on a
// terminal, for every message of these programs that echoes such text. Pure.
//
// Well-formed UTF-8 is kept as it stands, except the control characters: C0
// (below 0x20), DEL (0x7F) and C1 (U+0080 to U+009F), which a terminal would act
// on instead of showing. Each of their bytes is shown as \xNN (upper-case hex),
// as is every byte that is not part of well-formed UTF-8. Printable text comes
// out unchanged, byte for byte.
#pragma once
#include <string>
#include <string_view>

namespace safetext {

std::string TerminalText(std::string_view bytes);

// Length of the well-formed UTF-8 sequence at the start of bytes (1 for ASCII), or
// 0 when it starts with a byte of no such sequence (or bytes is empty).
size_t Utf8SequenceLength(std::string_view bytes);

}  // namespace safetext
