/*
 * Turns the positional arguments into the scan box and name filter, and tests star names against
 * that filter. Every number goes through one lenient reader that rejects nothing: text without
 * digits gives 0 and large values wrap, with ranges then cut to 16 bits. Arguments left out keep
 * the defaults of RunSettings.
 */
#include "starsift/run/scanner_settings.h"

namespace starsift {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

uint8_t UpperAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

}  // namespace

int32_t ReadLong(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" reads as 1.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + uint32_t(text[i] - '0');
    return int32_t(negative ? 0u - value : value);
}

int16_t ReadRange(std::string_view text) {
    // "70000" becomes 4464, while "40000" becomes -25536 and is then raised to 10.
    const int16_t range = int16_t(uint16_t(uint32_t(ReadLong(text))));
    return range < MIN_RANGE ? MIN_RANGE : range;
}

RunSettings ReadSettings(const std::vector<std::string>& args) {
    RunSettings settings;
    ScanBox& box = settings.box;
    const size_t n = args.size();
    if (n > 0) box.x_origin = double(ReadLong(args[0]));
    // Negated as unsigned, so -2147483648 gives itself without signed overflow.
    if (n > 1) box.y_origin = double(int32_t(0u - uint32_t(ReadLong(args[1]))));
    if (n > 2) box.z_origin = double(ReadLong(args[2]));
    if (n > 3) box.x_range = ReadRange(args[3]);
    if (n > 4) box.y_range = ReadRange(args[4]);
    if (n > 5) box.z_range = ReadRange(args[5]);
    for (size_t i = 6; i < n; ++i) {
        if (i > 6) settings.filter += ' ';
        settings.filter += args[i];
    }
    return settings;
}

bool NamePassesFilter(const NameField& name_field, const std::string& filter) {
    const std::string name = NameText(name_field);
    // Keeps name[i] in bounds below.
    if (filter.size() > name.size()) return false;
    for (size_t i = 0; i < filter.size(); ++i) {
        if (UpperAscii(uint8_t(name[i])) != UpperAscii(uint8_t(filter[i]))) return false;
    }
    return true;
}

}  // namespace starsift
