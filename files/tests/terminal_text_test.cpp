// Echoed text made safe for a terminal: printable text unchanged, every control
// character and every byte outside well-formed UTF-8 shown as \xNN.
#include "files/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, ShowsControlsAndStrayBytesAndKeepsPrintableText) {
    struct Case {
        const char* label;
        std::string in, out;
    };
    // clang-format off
    const Case cases[] = {
        {"printable ASCII", "HELLO 100% ~{}\\", "HELLO 100% ~{}\\"},
        {"empty", "", ""},
        {"UTF-8 letters and signs", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80"},
        {"escape sequence", "\x1b[2J", "\\x1B[2J"},
        {"line break, tab, carriage return", "A\nB\tC\r", "A\\x0AB\\x09C\\x0D"},
        {"NUL inside", std::string("A\0B", 3), "A\\x00B"},
        {"DEL", "\x7f", "\\x7F"},
        {"C1 CSI as UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m"},
        {"last C1 and first printable after it", "\xc2\x9f\xc2\xa0", "\\xC2\\x9F\xc2\xa0"},
        {"lone C1 byte", "\x9b" "31m", "\\x9B31m"},
        {"Latin-1 letter", "caf\xe9", "caf\\xE9"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"cut sequence at the end", "A\xe2\x82", "A\\xE2\\x82"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(safetext::TerminalText(c.in), c.out) << c.label;
}

}  // namespace
