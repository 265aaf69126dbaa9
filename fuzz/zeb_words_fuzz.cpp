// ZEB on arbitrary words, through the real message-file operations in a
// scratch folder. The first input byte sets the scene (bit 0: started from the
// game; bit 1: an earlier message is waiting; bit 2: the buffer file already
// holds entries); the rest, split at each NUL byte, are the words, as a command
// line cannot carry a NUL. After every run the console, the exit status and both
// files must be exactly what the words ask for.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zeb/host.h"
#include "zeb/zeb_run.h"
#include "zeb/zeb_texts.h"

using zeb::BANNER_TEXTS;
using zeb::BUFFER_HEADER_TEXT;
using zeb::FILE_HEADER_TEXT;
using zeb::HostMessageFiles;
using zeb::RULE_TEXT;
using zeb::RunZeb;
using zeb::ZebOutcome;

namespace {

namespace fs = std::filesystem;

const std::string EARLIER_MESSAGE = "EARLIER";
const std::string EARLIER_ENTRIES = "\r\nFIRST\r\nSECOND";

// What a text-mode write of text puts into a file: each LF as CR LF.
std::string CrLf(std::string_view text) {
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

bool PlainAscii(std::string_view text) {
    for (const char c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) return false;
    return true;
}

// The words as the console shows them: the message itself when it is plain
// ASCII; in any case nothing a terminal would act on (no C0 byte, no DEL, no C1
// character), and at least as long as the message.
bool EchoesMessage(std::string_view shown, std::string_view message) {
    if (PlainAscii(message)) return shown == message;
    if (shown.size() < message.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i) {
        const uint8_t c = uint8_t(shown[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < shown.size() && uint8_t(shown[i + 1]) >= 0x80 && uint8_t(shown[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

// The console of a run that wrote: header, rule, then the words as shown.
bool ConsoleOf(const std::string& console, std::string_view header, std::string_view message) {
    const std::string lead = std::string(header) + std::string(RULE_TEXT);
    return console.compare(0, lead.size(), lead) == 0 &&
           EchoesMessage(std::string_view(console).substr(lead.size()), message);
}

std::vector<std::string_view> SplitWords(std::string_view rest) {
    std::vector<std::string_view> words;
    if (rest.empty()) return words;
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find('\0', start);
        words.push_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path root = fuzzsupport::EnterScratchFolder("zeb");
    fs::create_directory(root / "data");
    fs::create_directory(root / "run");
    fs::current_path(root / "run");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool inGame = (data[0] & 1) != 0;
    const bool waiting = (data[0] & 2) != 0;
    const bool entries = (data[0] & 4) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string_view> words = SplitWords(rest);

    const fs::path messageFile = "../data/ZEB.TXT";
    const fs::path bufferFile = "../data/ZEBBUFF.TXT";
    std::error_code ignored;
    fs::remove(messageFile, ignored);
    fs::remove(bufferFile, ignored);
    if (waiting) fuzzsupport::WriteWholeFile(messageFile, EARLIER_MESSAGE);
    if (entries) fuzzsupport::WriteWholeFile(bufferFile, EARLIER_ENTRIES);

    const ZebOutcome outcome = RunZeb(inGame, words, HostMessageFiles());

    std::string message;
    for (size_t i = 0; i < words.size(); ++i) message.append(i > 0 ? " " : "").append(words[i]);
    const std::optional<std::string> messageNow = fuzzsupport::ReadWholeFile(messageFile);
    const std::optional<std::string> bufferNow = fuzzsupport::ReadWholeFile(bufferFile);
    const std::optional<std::string> messageBefore =
        waiting ? std::optional<std::string>(EARLIER_MESSAGE) : std::nullopt;
    const std::optional<std::string> bufferBefore =
        entries ? std::optional<std::string>(EARLIER_ENTRIES) : std::nullopt;

    FUZZ_CHECK(outcome.exitStatus == 0, "exit status with a writable data folder");
    if (!inGame || words.empty()) {
        std::string banner;
        for (std::string_view text : BANNER_TEXTS) banner += text;
        FUZZ_CHECK(outcome.console == (inGame ? std::string() : banner), "console without a message");
        FUZZ_CHECK(messageNow == messageBefore, "message file untouched without a message");
        FUZZ_CHECK(bufferNow == bufferBefore, "buffer file untouched without a message");
    } else if (!waiting) {
        FUZZ_CHECK(ConsoleOf(outcome.console, FILE_HEADER_TEXT, message), "console of a new message file");
        FUZZ_CHECK(messageNow == CrLf(message), "new message file holds the message");
        FUZZ_CHECK(bufferNow == bufferBefore, "buffer file untouched for a new message file");
    } else {
        FUZZ_CHECK(ConsoleOf(outcome.console, BUFFER_HEADER_TEXT, message), "console of a buffer entry");
        FUZZ_CHECK(messageNow == messageBefore, "waiting message kept");
        FUZZ_CHECK(bufferNow == bufferBefore.value_or("") + CrLf("\n" + message), "buffer gains one entry");
    }
    return 0;
}
