/*
 * Checks ParseScriptLine alone, one line of text at a time, without running the program. The tests
 * cover its three results: Command, Blank and Error. An accepted line is compared by the fields it
 * fills in, a refused one by the full text of its message. Those messages also reach standard
 * error in a headless run, behind a prefix with the line number, so rewording one changes what the
 * run tests expect too.
 */
#include "editor/script/headless_script.h"

#include <gtest/gtest.h>

using facetine::ParseScriptLine;
using facetine::ScriptCommand;
using facetine::ScriptLine;
using facetine::ScriptOp;

namespace {

// A line that must be accepted and the command it must give. Fields a command has no use for are
// listed as 0 or "", so a stray value in them fails as well.
struct GoodLine {
    const char* line;
    ScriptOp op;
    // The numbers in the order they are written: "mouse -5 7" gives a = -5 and b = 7, and c, the
    // button state, is 0 when left out.
    int32_t a, b, c;
    const char* word;
};

TEST(HeadlessScript, ReadsEveryCommand) {
    // Hexadecimal is read too: 0x71 is 7 * 16 + 1 = 113. A "#" cuts the line even inside a word,
    // so "a#b" leaves "a". A bare "frame" means 1, while "frame 0" stays 0. The "\r" of a CRLF
    // line end counts as blank space. Paths are kept as written, not shortened.
    const GoodLine cases[] = {
        {"key 113", ScriptOp::Key, 113, 0, 0, ""},
        {"key 0x71", ScriptOp::Key, 113, 0, 0, ""},
        {"  key\t255  ", ScriptOp::Key, 255, 0, 0, ""},
        {"ext 59", ScriptOp::Ext, 59, 0, 0, ""},
        {"ext 0", ScriptOp::Ext, 0, 0, 0, ""},
        {"text hello", ScriptOp::Text, 0, 0, 0, "hello"},
        {"text a#b", ScriptOp::Text, 0, 0, 0, "a"},
        {"flags 0x43", ScriptOp::Flags, 0x43, 0, 0, ""},
        {"mouse -5 7", ScriptOp::Mouse, -5, 7, 0, ""},
        {"mouse 0 0 3", ScriptOp::Mouse, 0, 0, 3, ""},
        {"mouse -32768 32767 7", ScriptOp::Mouse, -32768, 32767, 7, ""},
        {"tick 4", ScriptOp::Tick, 4, 0, 0, ""},
        {"frame", ScriptOp::Frame, 1, 0, 0, ""},
        {"frame 10 # ten frames", ScriptOp::Frame, 10, 0, 0, ""},
        {"frame 0", ScriptOp::Frame, 0, 0, 0, ""},
        {"frame 3\r", ScriptOp::Frame, 3, 0, 0, ""},
        {"dump shot.png", ScriptOp::Dump, 0, 0, 0, "shot.png"},
        {"raw out/frame.raw", ScriptOp::Raw, 0, 0, 0, "out/frame.raw"},
        {"palette dac.bin", ScriptOp::Palette, 0, 0, 0, "dac.bin"},
        {"raw out/../s.raw", ScriptOp::Raw, 0, 0, 0, "out/../s.raw"},  // climbs back, stays inside
        {"dump ./shots//a..b.png", ScriptOp::Dump, 0, 0, 0, "./shots//a..b.png"},
    };
    for (const GoodLine& c : cases) {
        ScriptCommand command;
        std::string error;
        // A refusal ends the whole test here, since the fields below mean nothing without a
        // command.
        ASSERT_EQ(ParseScriptLine(c.line, command, error), ScriptLine::Command) << c.line << ": " << error;
        EXPECT_EQ(command.op, c.op) << c.line;
        EXPECT_EQ(command.a, c.a) << c.line;
        EXPECT_EQ(command.b, c.b) << c.line;
        EXPECT_EQ(command.c, c.c) << c.line;
        EXPECT_EQ(command.word, c.word) << c.line;
    }
}

TEST(HeadlessScript, BlankAndCommentLinesAreNothing) {
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        ScriptCommand command;
        std::string error;
        // The quotes make a line of only blanks visible in a failure message.
        EXPECT_EQ(ParseScriptLine(line, command, error), ScriptLine::Blank) << '"' << line << '"';
    }
}

struct BadLine {
    const char* line;
    const char* error;
};

TEST(HeadlessScript, BadLinesSayWhatWasExpected) {
    // A missing argument ends the message after what was expected; a wrong one adds what was got.
    // A number must use up its whole word, so "0x" and "12abc" fail, and one too large is refused,
    // not wrapped. Paths are judged by depth: "out/../../dac.bin" goes 1, 0, -1 and so leaves the
    // folder.
    const BadLine cases[] = {
        {"key", "key: expected a character code 1..255 or a key name"},
        {"key 0", "key: expected a character code 1..255 or a key name, got \"0\""},
        {"key 256", "key: expected a character code 1..255 or a key name, got \"256\""},
        {"key 0x", "key: expected a character code 1..255 or a key name, got \"0x\""},
        {"key 12abc", "key: expected a character code 1..255 or a key name, got \"12abc\""},
        {"key Foo", "key: expected a character code 1..255 or a key name, got \"Foo\""},
        {"key qq", "key: expected a character code 1..255 or a key name, got \"qq\""},
        {"key Ctrl+", "key: expected a character code 1..255 or a key name, got \"Ctrl+\""},
        {"key Left", "key: Left is a key without a character: ext Left"},
        {"ext Enter", "ext: Enter is a key with a character: key Enter"},
        {"ext F11", "ext: expected a scan code 0..255 or a key name, got \"F11\""},
        {"ext Ctrl+q", "ext: Ctrl+q is a key with a character: key Ctrl+q"},
        {"key Ctrl+Z extra", "key: expected nothing after Ctrl+Z, got \"extra\""},
        {"key 1 2", "key: expected nothing after 1, got \"2\""},
        {"ext 256", "ext: expected a scan code 0..255 or a key name, got \"256\""},
        {"text", "text: expected a word"},
        {"text two words", "text: expected nothing after two, got \"words\""},
        {"flags -1", "flags: expected a status byte 0..255, got \"-1\""},
        {"mouse 5", "mouse: expected a motion DY -32768..32767"},
        {"mouse 40000 0", "mouse: expected a motion DX -32768..32767, got \"40000\""},
        {"mouse 1 1 8", "mouse: expected a button state 0..7, got \"8\""},
        {"mouse 1 1 1 1", "mouse: expected nothing after 1, got \"1\""},
        {"tick -1", "tick: expected a tick count 0..2147483647, got \"-1\""},
        {"tick 99999999999999", "tick: expected a tick count 0..2147483647, got \"99999999999999\""},
        {"frame x", "frame: expected a frame count 0..2147483647, got \"x\""},
        {"dump", "dump: expected a file name"},
        {"raw a b", "raw: expected nothing after a, got \"b\""},
        {"dump /tmp/shot.png",
         "dump: expected a file name inside the folder the script runs in, got \"/tmp/shot.png\""},
        {"raw ../s.raw", "raw: expected a file name inside the folder the script runs in, got \"../s.raw\""},
        {"palette out/../../dac.bin",
         "palette: expected a file name inside the folder the script runs in, got \"out/../../dac.bin\""},
        {"raw ./..", "raw: expected a file name inside the folder the script runs in, got \"./..\""},
        {"Key 1", "expected one of key, ext, text, flags, mouse, tick, frame, dump, raw, palette, got \"Key\""},
        {"wait 5", "expected one of key, ext, text, flags, mouse, tick, frame, dump, raw, palette, got \"wait\""},
    };
    for (const BadLine& c : cases) {
        ScriptCommand command;
        std::string error;
        // A line wrongly accepted does not stop the loop, so the remaining cases still report.
        EXPECT_EQ(ParseScriptLine(c.line, command, error), ScriptLine::Error) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

}  // namespace
