/*
 * Escapes a message first and adds the line break afterwards, so that break stays unescaped.
 */
#include "editor/core/messages.h"

#include <cstdio>

#include "files/terminal_text.h"

void facetine::Say(const std::string& line) {
    const std::string text = safetext::TerminalText(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}
