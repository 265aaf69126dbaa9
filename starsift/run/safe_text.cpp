#include "starsift/run/safe_text.h"

#include <cstdint>

#include "files/terminal_text.h"

namespace starsift {

void AppendConsoleName(std::string& out, std::string_view name) {
    bool plain = true;  // the common case: printable ASCII only
    for (const char c : name) plain = plain && uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F;
    if (plain) {
        out.append(name);
        return;
    }
    // Pieces between the bytes of no UTF-8 sequence that are letters go through
    // the common rule; those letters are kept.
    size_t start = 0;
    for (size_t at = 0; at < name.size();) {
        const size_t length = safetext::Utf8SequenceLength(name.substr(at));
        if (length == 0 && uint8_t(name[at]) >= 0xA0) {
            out += safetext::TerminalText(name.substr(start, at - start));
            out += name[at];
            start = ++at;
        } else {
            at += length == 0 ? 1 : length;
        }
    }
    out += safetext::TerminalText(name.substr(start));
}

std::string ConsoleName(std::string_view name) {
    std::string out;
    AppendConsoleName(out, name);
    return out;
}

}  // namespace starsift
