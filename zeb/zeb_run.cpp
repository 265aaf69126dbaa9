#include "zeb/zeb_run.h"

#include "files/terminal_text.h"
#include "zeb/message.h"
#include "zeb/zeb_texts.h"

namespace zeb {

namespace {

std::string Banner() {
    std::string banner;
    for (std::string_view text : BANNER_TEXTS) banner += text;
    return banner;
}

}  // namespace

ZebOutcome RunZeb(bool inGame, std::span<const std::string_view> words, const MessageFileOps& files) {
    if (!inGame) return {Banner(), 0, ""};
    if (words.empty()) return {"", 0, ""};

    // The message is built whole before any file is touched: the message file is
    // created with its content in one step, and a buffer entry goes out in one
    // append, so no other run can slip in between the words of one message.
    const std::string message = JoinMessage(words);
    std::string_view header;
    std::string reason;
    switch (files.createNew(MESSAGE_FILE_NAME, MessageFileBytes(message), reason)) {
        case CreateOutcome::CREATED: header = FILE_HEADER_TEXT; break;
        case CreateOutcome::ALREADY_EXISTS:
            if (!files.appendOnce(BUFFER_FILE_NAME, BufferEntryBytes(message), reason))
                return {std::string(BUFFER_ERROR_TEXT), 1, reason};
            header = BUFFER_HEADER_TEXT;
            break;
        case CreateOutcome::FAILED: return {std::string(MESSAGE_FILE_ERROR_TEXT), 1, reason};
    }

    // The console shows the words with " " between each two, which is the message
    // itself before its line breaks are turned into the files' CR LF, with its
    // control bytes shown as \xNN so that no word can steer the terminal.
    std::string console(header);
    console += RULE_TEXT;
    console += safetext::TerminalText(message);
    return {console, 0, ""};
}

}  // namespace zeb
