// The editor's messages on standard error, one line each. A message may echo text
// of a file, an argument, a script or the environment (a model's path, a settings
// key, a script's word): every line goes out through safetext::TerminalText, so
// control bytes show as \xNN instead of acting on the terminal, and printable text
// stays as it is, byte for byte.
#pragma once
#include <string>

namespace facetine {

// Writes line and a line break to standard error.
void Say(const std::string& line);

}  // namespace facetine
