// safetext::TerminalText over arbitrary bytes. What must hold: the text is
// well-formed UTF-8 with no control character (C0, DEL, C1) left in it; plain
// printable ASCII and well-formed UTF-8 without controls come out unchanged;
// and applying it again changes nothing (an escape is itself printable).
#include <cstdint>
#include <string>
#include <string_view>

#include "files/terminal_text.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SafeUtf8(std::string_view s) {
    while (!s.empty()) {
        const size_t n = safetext::Utf8SequenceLength(s);
        if (n == 0) return false;
        const uint8_t c = uint8_t(s[0]);
        if (n == 1 && (c < 0x20 || c == 0x7F)) return false;
        if (n == 2 && c == 0xC2 && uint8_t(s[1]) < 0xA0) return false;
        s.remove_prefix(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string out = safetext::TerminalText(in);
    FUZZ_CHECK(SafeUtf8(out), "the text is UTF-8 with no control character");
    if (SafeUtf8(in)) FUZZ_CHECK(out == in, "safe text is kept as it stands");
    FUZZ_CHECK(out.size() >= in.size() && out.size() <= 4 * in.size(), "each byte is kept or shown in four");
    FUZZ_CHECK(safetext::TerminalText(out) == out, "an escape is printable itself");
    return 0;
}
