// One run of ZEB: outside the game it only shows the banner; in the game it puts
// the message into the message file when that file does not exist yet, or
// appends it to the buffer file while an earlier message is still waiting.
// The files are reached only through MessageFileOps, so the run itself touches
// no platform; the host supplies the operations and prints the console text.
// The words echoed on the console are made safe for a terminal (control bytes
// shown as \xNN); the files get them as they stand.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zeb {

constexpr std::string_view MESSAGE_FILE_NAME = "ZEB.TXT";
constexpr std::string_view BUFFER_FILE_NAME = "ZEBBUFF.TXT";

enum class CreateOutcome : uint8_t { CREATED, ALREADY_EXISTS, FAILED };

struct MessageFileOps {
    // Creates the named file only if it does not exist, in one step, and writes
    // bytes into it. ALREADY_EXISTS leaves the existing file as it is; FAILED
    // means no file holding the bytes was left (it could not be created, or
    // the bytes could not be written whole and the new file was removed).
    // reason: empty, or a line that says more about a failure (a link that
    // leads out of the data folder).
    std::function<CreateOutcome(std::string_view name, std::string_view bytes, std::string& reason)> createNew;
    // Adds bytes at the end of the named file, creating it when missing, whole or
    // not at all, so that entries of runs at once never interleave and a run that
    // ends part of the way leaves the file as it was. False when the file cannot
    // be opened or the bytes did not go out whole; reason as for createNew.
    std::function<bool(std::string_view name, std::string_view bytes, std::string& reason)> appendOnce;
};

struct ZebOutcome {
    std::string console;     // everything the run prints, in order
    int32_t exitStatus = 0;  // 0, or 1 after an error text
    std::string diagnostic;  // a line for standard error beside an error text, or empty
};

ZebOutcome RunZeb(bool inGame, std::span<const std::string_view> words, const MessageFileOps& files);

}  // namespace zeb
