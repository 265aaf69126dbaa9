// Name bytes as text for people and for other programs. Star names are raw bytes:
// a name that is valid UTF-8 is kept as it is, any other is read byte by byte as
// Latin-1, so every name gives valid UTF-8 and different names stay different.
// Pure.
#pragma once
#include <string>
#include <string_view>

namespace starmap {

std::string Utf8Text(std::string_view bytes);

// Utf8Text safe to print on a terminal: its control characters shown as \xNN
// (safetext::TerminalText, as every program here prints echoed text).
std::string PrintableText(std::string_view bytes);

// A JSON string literal (quotes included) of Utf8Text(bytes).
std::string JsonString(std::string_view bytes);

// An RFC 4180 field of Utf8Text(bytes): quoted, with doubled quotes, when it holds
// a comma, a quote, a line break, a control character or a leading or trailing blank.
std::string CsvField(std::string_view bytes);

}  // namespace starmap
