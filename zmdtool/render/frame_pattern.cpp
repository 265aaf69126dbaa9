#include "zmdtool/render/frame_pattern.h"

namespace zmdtool {

namespace {

// One piece of a pattern: literal text, or the integer field with its width.
struct FieldSpec {
    size_t start = 0;  // index of the '%'
    size_t end = 0;    // index after the 'd'
    int width = 0;
    bool zeroPad = false;
};

// Finds the fields of pattern; returns the number found, or -1 for a '%' that is
// neither "%%" nor an integer field.
int ScanFields(const std::string& pattern, FieldSpec& first) {
    int fields = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            i += 2;
            continue;
        }
        FieldSpec spec;
        spec.start = i;
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') {
            spec.zeroPad = true;
            ++j;
        }
        if (j < pattern.size() && pattern[j] >= '1' && pattern[j] <= '9') {
            spec.width = pattern[j] - '0';
            ++j;
        } else if (spec.zeroPad) {
            return -1;  // "%0d" has a flag but no width
        }
        if (j >= pattern.size() || pattern[j] != 'd') return -1;
        spec.end = j + 1;
        if (fields == 0) first = spec;
        ++fields;
        i = spec.end;
    }
    return fields;
}

}  // namespace

bool CheckFramePattern(const std::string& pattern, std::string& reason) {
    FieldSpec spec;
    const int fields = ScanFields(pattern, spec);
    if (fields == 1) return true;
    if (fields < 0) {
        reason = "the frame name '" + pattern + "' has a '%' that is not %d, %0Nd (N 1..9) or %%";
    } else {
        reason = "the frame name '" + pattern + "' needs exactly one frame number field such as %03d, found " +
                 std::to_string(fields);
    }
    return false;
}

std::string ExpandFramePattern(const std::string& pattern, int32_t frame) {
    FieldSpec spec;
    ScanFields(pattern, spec);
    std::string number = std::to_string(frame);
    if (static_cast<int>(number.size()) < spec.width) {
        number.insert(0, static_cast<size_t>(spec.width) - number.size(), spec.zeroPad ? '0' : ' ');
    }
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        if (i == spec.start) {
            out += number;
            i = spec.end;
        } else if (pattern[i] == '%') {
            out += '%';  // the only other '%' a checked pattern holds is "%%"
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

}  // namespace zmdtool
