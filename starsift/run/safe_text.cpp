#include "starsift/run/safe_text.h"

#include <cstdint>

namespace {

void Escape(std::string& out, uint8_t byte) {
    static const char* const HEX = "0123456789ABCDEF";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 15];
}

// The length of the well-formed UTF-8 sequence that starts text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
    const uint8_t lead = uint8_t(text[at]);
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendTerminalSafe(out, text);
    return out;
}

void AppendTerminalSafe(std::string& out, std::string_view text) {
    bool plain = true;  // the common case: printable ASCII only
    for (const char c : text) plain = plain && uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F;
    if (plain) {
        out.append(text);
        return;
    }
    for (size_t at = 0; at < text.size();) {
        const uint8_t byte = uint8_t(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            Escape(out, byte);
            ++at;
            continue;
        }
        if (byte < 0x80) {
            out += char(byte);
            ++at;
            continue;
        }
        const size_t length = Utf8Length(text, at);
        if (length == 2 && byte == 0xC2 && uint8_t(text[at + 1]) <= 0x9F) {
            // U+0080 to U+009F: the C1 controls, CSI among them.
            Escape(out, byte);
            Escape(out, uint8_t(text[at + 1]));
            at += 2;
        } else if (length > 0) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            // A byte of no UTF-8 sequence: a Latin-1 letter stays, a C1 control not.
            if (byte <= 0x9F) Escape(out, byte);
            else out += char(byte);
            ++at;
        }
    }
}
