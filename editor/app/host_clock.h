// The window's clock for how long its title notes show (a save, a picture, a file
// that departs from the format): milliseconds of the steady clock since an
// arbitrary start. A test can drive it instead: when the environment variable
// FACETINE_TEST_CLOCK names a file, the clock reads the whole milliseconds that file
// holds (a decimal number; 0 while the file cannot be read), so that a test moves
// time on by rewriting it and never waits out a real timer.
#pragma once
#include <cstdint>

namespace facetine {

int64_t HostNoteClockMs();

}  // namespace facetine
