// The headless host: runs the editor with no window and no wall clock, driven line
// by line by a script ("-" reads standard input). The run ends with the script or
// with the frame loop (lower-case q); lines after that are not read. A line that
// cannot be read, or an output file that cannot be written, stops the run with a
// message naming the line on standard error; nothing after it is run.
#pragma once

namespace facetine {

// Returns the exit status: 0, or 1 after a failure.
int RunHeadless(const char* scriptPath);

}  // namespace facetine
