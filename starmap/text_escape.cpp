/*
 * Turns raw name bytes into valid UTF-8, then escapes that text for a terminal, for JSON or for
 * CSV. The three escaping functions all start from Utf8Text and can then go byte by byte, because
 * each character they treat specially is below 0x80 and never occurs inside a longer sequence. No
 * state is kept between calls.
 */
#include "starmap/text_escape.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 0.
size_t Utf8Sequence(std::string_view s) {
    // Needs a non-empty s, as byte 0 is read at once; the loop in IsUtf8 sees to that.
    const auto b = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t c = b(0);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is malformed, and this check also keeps the loop
    // inside s.
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsUtf8(std::string_view s) {
    while (!s.empty()) {
        const size_t n = Utf8Sequence(s);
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

std::string PrintableText(std::string_view bytes) {
    std::string text;
    for (const char ch : Utf8Text(bytes)) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        } else {
            text += ch;
        }
    }
    return text;
}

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
