/*
 * Turns one line of script text into a ScriptCommand without running it. ParseScriptLine strips
 * the comment and the carriage return, splits the rest into words and picks a branch by the first
 * word; a Reader then checks the arguments in order and stores them in the command. A failed check
 * writes the reason and returns false, so the && chains stop at the first fault and report that
 * one. The words are views into the caller's line, whose text must stay in place during the parse.
 */
#include "editor/script/headless_script.h"

#include <vector>

#include "editor/script/key_names.h"

namespace facetine {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks bring i to the end of the line with start equal to it; without this test
        // they would add an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Decimal or 0x-prefixed hex with an optional sign; false on anything else or on a
// value too large to matter.
bool ParseNumber(std::string_view text, int64_t& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" fails the size test, stays decimal and is refused at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    int64_t v = 0;
    for (char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else return false;
        v = v * base + digit;
        // Tested after each digit, so v is at most 2^40 before the next multiplication and stays
        // close to 2^44 even in hex, far from overflow.
        if (v > (int64_t(1) << 40)) return false;
    }
    value = negative ? -v : v;
    return true;
}

// Keeps references to the word list and the reason, so it must not outlive the call that makes it.
struct Reader {
    std::string_view name;
    const std::vector<std::string_view>& words;
    std::string& reason;

    bool Fail(const std::string& what) {
        reason = std::string(name) + ": expected " + what;
        return false;
    }

    bool Number(size_t index, const char* what, int64_t low, int64_t high, int32_t& out) {
        const std::string expected = std::string(what) + " " + std::to_string(low) + ".." + std::to_string(high);
        if (index >= words.size()) return Fail(expected);
        int64_t v = 0;
        if (!ParseNumber(words[index], v) || v < low || v > high)
            return Fail(expected + ", got \"" + std::string(words[index]) + "\"");
        // The cast loses nothing as long as callers pass low and high that fit int32_t. On failure
        // out keeps its earlier value.
        out = static_cast<int32_t>(v);
        return true;
    }

    // A number in range, or a key name.
    bool Key(bool extended, int64_t low, ScriptCommand& command) {
        const char* what = extended ? "a scan code" : "a character code";
        const std::string expected = std::string(what) + " " + std::to_string(low) + "..255 or a key name";
        if (words.size() < 2) return Fail(expected);
        int64_t v = 0;
        // A number is tried before a name: "key 5" means code 5, and a number out of range is an
        // error at once, not looked up as a name.
        if (ParseNumber(words[1], v)) {
            if (v < low || v > 255) return Fail(expected + ", got \"" + std::string(words[1]) + "\"");
            command.a = static_cast<int32_t>(v);
            return true;
        }
        NamedKey key;
        std::string why;
        if (!ReadKeyName(words[1], extended, key, why)) {
            // An empty why leads to the general message; otherwise the reason from ReadKeyName is
            // reported under the command's name.
            if (why.empty()) return Fail(expected + ", got \"" + std::string(words[1]) + "\"");
            reason = std::string(name) + ": " + why;
            return false;
        }
        command.a = key.code;
        command.modifiers = key.modifiers;
        return true;
    }

    bool Word(size_t index, const char* what, std::string& out) {
        if (index >= words.size()) return Fail(what);
        out = std::string(words[index]);
        return true;
    }

    // count includes the command name and must be at least 1. For "flags 3 4" and count 2 the
    // reason reads: flags: expected nothing after 3, got "4".
    bool NoMoreAfter(size_t count) {
        if (words.size() <= count) return true;
        return Fail("nothing after " + std::string(words[count - 1]) + ", got \"" + std::string(words[count]) + "\"");
    }
};

constexpr int32_t MAX_COUNT = 2147483647;

// A relative path that stays below the folder it is taken from: no leading "/",
// and no ".." that climbs above where the path started ("a/../b" stays inside).
// A recording someone else made may be replayed here; its outputs must not reach
// other files of the user.
bool StaysInside(std::string_view path) {
    path = path.substr(0, path.find('\0'));  // the name the file system is given
    if (path.empty() || path[0] == '/') return false;
    int depth = 0;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") {
            // depth is the number of folders below the start: "a/../b" goes 1, 0, 1 and passes,
            // while "a/../../b" goes 1, 0, -1 and is refused at the second "..".
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return true;
}

}  // namespace

ScriptLine ParseScriptLine(std::string_view line, ScriptCommand& command, std::string& reason) {
    // The cut comes before the split into words, so a "#" inside a word ends the line too: "text
    // a#b" types only "a".
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    // A carriage return left here would stick to the last word, and "tick 5" from a file with CR
    // LF line ends would fail as a number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return ScriptLine::Blank;

    command = ScriptCommand{};
    const std::string_view name = words[0];
    Reader r{name, words, reason};
    bool ok;
    if (name == "key") {
        command.op = ScriptOp::Key;
        ok = r.Key(false, 1, command) && r.NoMoreAfter(2);
    } else if (name == "ext") {
        command.op = ScriptOp::Ext;
        ok = r.Key(true, 0, command) && r.NoMoreAfter(2);
    } else if (name == "text") {
        command.op = ScriptOp::Text;
        ok = r.Word(1, "a word", command.word) && r.NoMoreAfter(2);
    } else if (name == "flags") {
        command.op = ScriptOp::Flags;
        ok = r.Number(1, "a status byte", 0, 255, command.a) && r.NoMoreAfter(2);
    } else if (name == "mouse") {
        command.op = ScriptOp::Mouse;
        // The button state is read only when a fourth word is there. Without it c keeps the 0 of
        // the fresh command, which means no button is held.
        ok = r.Number(1, "a motion DX", -32768, 32767, command.a) &&
             r.Number(2, "a motion DY", -32768, 32767, command.b) &&
             (words.size() < 4 || r.Number(3, "a button state", 0, 7, command.c)) && r.NoMoreAfter(4);
    } else if (name == "tick") {
        command.op = ScriptOp::Tick;
        ok = r.Number(1, "a tick count", 0, MAX_COUNT, command.a) && r.NoMoreAfter(2);
    } else if (name == "frame") {
        command.op = ScriptOp::Frame;
        // The default has to be set before the check, since Number overwrites it when a count is
        // given.
        command.a = 1;
        ok = (words.size() < 2 || r.Number(1, "a frame count", 0, MAX_COUNT, command.a)) && r.NoMoreAfter(2);
    } else if (name == "dump" || name == "raw" || name == "palette") {
        command.op = name == "dump" ? ScriptOp::Dump : (name == "raw" ? ScriptOp::Raw : ScriptOp::Palette);
        ok = r.Word(1, "a file name", command.word) && r.NoMoreAfter(2);
        // The path is tested only once a file name has been read and nothing follows it, so an
        // earlier reason is not overwritten.
        if (ok && !StaysInside(command.word))
            ok = r.Fail("a file name inside the folder the script runs in, got \"" + command.word + "\"");
    } else {
        reason = "expected one of key, ext, text, flags, mouse, tick, frame, dump, raw, palette, got \"" +
                 std::string(name) + "\"";
        ok = false;
    }
    return ok ? ScriptLine::Command : ScriptLine::Error;
}

}  // namespace facetine
