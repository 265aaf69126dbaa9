// Reads one key and runs its command: a character code, or 0 followed by the scan
// code of an extended key (lastKey becomes the character code, or 0 after an
// extended key, so no scan code can pass for a character). Then the selection
// follows the cursor, and what the key changed becomes one step of the history.
// Ctrl+Z (26) undoes the latest step, Ctrl+Y (25) and Ctrl+Shift+Z redo one
// (history.h); after these the selection does not follow the cursor.
#pragma once
#include <cstdint>

void DispatchKey();

namespace facetine {

// The two key tables; a code with no entry runs nothing.
void RunCharacterKey(int16_t code);
void RunExtendedKey(int16_t scanCode);

}  // namespace facetine
