/*
 * Copies text byte by byte, replacing control bytes with visible hex escapes.
 */
#include "zmdtool/formats/terminal_text.h"

#include <cstdint>

namespace zmdtool {

namespace {

void AppendEscape(std::string& out, uint8_t byte) {
    const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

}  // namespace

std::string TerminalSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            // A C1 character is 0xc2 and a second byte, both escaped: U+009B becomes "\xc2\x9b".
            // After another lead byte the same range belongs to a letter, so 0xc3 0x80 stays.
            AppendEscape(out, byte);
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                   static_cast<uint8_t>(text[i + 1]) <= 0x9f) {
            AppendEscape(out, byte);
            AppendEscape(out, static_cast<uint8_t>(text[i + 1]));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace zmdtool
