// Text from files made safe for a terminal: controls escaped, the rest as it was.
#include <gtest/gtest.h>

#include <string>

#include "zmdtool/formats/terminal_text.h"

namespace {

TEST(TerminalText, EscapesControlsAndKeepsPrintableTextByteForByte) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The nul case gives its length, since a plain literal would end at the zero byte. The c1
    // literal is split so that 31 is not read as part of the hex escape. U+009B (c2 9b) is a
    // control and is escaped; U+00A0 (c2 a0) lies just past that range and stays.
    const Case cases[] = {
        {"ship.glb", "ship.glb"},
        {"dir with spaces/Schiff-\xc3\xa4\xc3\x9f.obj", "dir with spaces/Schiff-\xc3\xa4\xc3\x9f.obj"},
        {"C:\\models\\a.png", "C:\\models\\a.png"},
        {"\x1b]0;title\x07name", "\\x1b]0;title\\x07name"},
        {"two\nlines\r\t", "two\\x0alines\\x0d\\x09"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\xc2\\x9b31m"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
        {"cut \xc2", "cut \xc2"},
    };
    for (const Case& c : cases) EXPECT_EQ(zmdtool::TerminalSafe(c.text), c.shown);
}

}  // namespace
