// Names of turntable frames: a pattern with exactly one integer field, "%d" or
// "%0Wd" / "%Wd" with a width W of 1..9, and "%%" for a percent sign. The pattern
// is expanded here, never handed to printf.
#pragma once
#include <cstdint>
#include <string>

namespace zmdtool {

// True when pattern holds exactly one integer field and nothing else after a '%'.
bool CheckFramePattern(const std::string& pattern, std::string& reason);

// The name of frame number frame (>= 0) for a pattern that CheckFramePattern accepted.
std::string ExpandFramePattern(const std::string& pattern, int32_t frame);

}  // namespace zmdtool
