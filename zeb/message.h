// A message and its file texts. The message is the command-line words joined
// with one blank between each two, nothing before the first, nothing after the
// last. The files are text files whose line breaks are CR LF: the message file
// holds the message alone, and every entry appended to the buffer file is one
// line break followed by the message. Pure: no I/O, no state.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace zeb {

// The words joined with " " between each two; empty when there are none.
std::string JoinMessage(std::span<const std::string_view> words);

// The bytes a text-mode write of text puts into a file: every "\n" becomes "\r\n",
// everything else is kept as it stands.
std::string ToTextFileBytes(std::string_view text);

// The whole content of a new message file holding message.
std::string MessageFileBytes(std::string_view message);

// The bytes one message adds to the buffer file: a line break, then the message.
std::string BufferEntryBytes(std::string_view message);

}  // namespace zeb
