/*
 * Parses whole decimal strings with std::from_chars, which takes no leading '+', so one is skipped
 * first.
 */
#include "zmdtool/formats/decimal_text.h"

#include <charconv>
#include <cmath>

const char* SkipLeadingPlus(const char* begin, const char* end) {
    if (begin != end && *begin == '+') {
        ++begin;
        // from_chars would accept the '-' of "+-1", so a second sign has to be refused here.
        if (begin != end && (*begin == '+' || *begin == '-')) return nullptr;
    }
    return begin;
}

bool ParseDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const char* begin = SkipLeadingPlus(text.data(), end);
    if (begin == nullptr || begin == end) return false;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}
