#include "starmap/text_escape.h"

#include <cstdint>
#include <cstdio>

#include "files/terminal_text.h"

namespace starmap {

namespace {

bool IsUtf8(std::string_view s) {
    while (!s.empty()) {
        const size_t n = safetext::Utf8SequenceLength(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

}  // namespace

std::string Utf8Text(std::string_view bytes) {
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (const char ch : bytes) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x80) {
            text += ch;
        } else {
            // Latin-1 codes equal the Unicode code points, so two bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            text += char(0xC0 | c >> 6);
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string PrintableText(std::string_view bytes) { return safetext::TerminalText(Utf8Text(bytes)); }

std::string JsonString(std::string_view bytes) {
    std::string text = "\"";
    for (const char ch : Utf8Text(bytes)) {
        const uint8_t c = uint8_t(ch);
        if (ch == '"') text += "\\\"";
        else if (ch == '\\') text += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            text += hex;
        } else text += ch;
    }
    return text + "\"";
}

std::string CsvField(std::string_view bytes) {
    const std::string text = Utf8Text(bytes);
    bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    for (const char ch : text)
        if (ch == ',' || ch == '"' || uint8_t(ch) < 0x20 || ch == 0x7F) quote = true;
    if (!quote) return text;
    std::string field = "\"";
    for (const char ch : text) {
        if (ch == '"') field += '"';
        field += ch;
    }
    return field + "\"";
}

}  // namespace starmap
