/*
 * Joins words into a message and forms both files' bytes through one line-break conversion.
 */
#include "zeb/message.h"

#include "zeb/zeb_texts.h"

namespace zeb {

std::string JoinMessage(std::span<const std::string_view> words) {
    std::string message;
    for (size_t i = 0; i < words.size(); ++i) {
        // An empty word still gets its separator: "a", "", "b" gives two blanks.
        if (i > 0) message += WORD_SEPARATOR;
        message += words[i];
    }
    return message;
}

std::string ToTextFileBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

std::string MessageFileBytes(std::string_view message) { return ToTextFileBytes(message); }

std::string BufferEntryBytes(std::string_view message) {
    // Added before the conversion, so "hi" becomes "\r\nhi".
    std::string entry = "\n";
    entry += message;
    return ToTextFileBytes(entry);
}

}  // namespace zeb
