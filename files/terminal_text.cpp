/*
 * Turns arbitrary bytes into text fit for a terminal. TerminalText walks the input one sequence at
 * a time, and Utf8SequenceLength decides whether the next bytes are copied, escaped as a control
 * character or escaped as malformed.
 */
#include "files/terminal_text.h"

#include <cstdint>

namespace safetext {

size_t Utf8SequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = [&](size_t i) { return uint8_t(s[i]); };
    const uint8_t c = b(0);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards only values beyond U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = cp << 6 | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

std::string TerminalText(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const auto escape = [](std::string& text, uint8_t c) {
        text += "\\x";
        text += HEX[c >> 4];
        text += HEX[c & 0xF];
    };
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t n = Utf8SequenceLength(bytes);
        const uint8_t first = uint8_t(bytes[0]);
        const bool c0 = n == 1 && (first < 0x20 || first == 0x7F);
        // C2 9B is U+009B and becomes \xC2\x9B; C2 A0 is kept.
        const bool c1 = n == 2 && first == 0xC2 && uint8_t(bytes[1]) < 0xA0;
        if (n == 0) {
            escape(text, first);
            // Dropping just one byte lets valid text right after it survive: E2 41 gives \xE2A.
            bytes.remove_prefix(1);
            continue;
        }
        if (c0 || c1)
            for (size_t i = 0; i < n; ++i) escape(text, uint8_t(bytes[i]));
        else text.append(bytes.data(), n);
        bytes.remove_prefix(n);
    }
    return text;
}

}  // namespace safetext
