/*
 * Parses the quota and cgroup texts strictly, giving no value for a form it does not recognise
 * rather than a guess.
 */
#include "starsift/host/cpu_quota.h"

#include <sstream>

namespace starsift {

namespace {

// A whole decimal number of at most 18 digits, nothing else.
std::optional<int64_t> ReadCount(const std::string& text) {
    // Eighteen digits stay below 10^18, so neither the loop here nor the rounding sum in
    // CpuMaxLimit can overflow 64 bits.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int32_t> CpuMaxLimit(const std::string& cpu_max) {
    std::istringstream in(cpu_max);
    std::string quota_text, period_text, rest;
    // Exactly two words are accepted; a third makes the text unreadable.
    if (!(in >> quota_text >> period_text) || (in >> rest)) return std::nullopt;
    const std::optional<int64_t> quota = ReadCount(quota_text), period = ReadCount(period_text);
    if (!quota || !period || *period == 0) return std::nullopt;  // "max", or not a quota
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2. A quota of 0 gives 0, which the
    // next line raises to 1.
    const int64_t limit = (*quota + *period - 1) / *period;
    if (limit < 1) return 1;
    return limit > INT32_MAX ? INT32_MAX : int32_t(limit);
}

std::optional<std::string> UnifiedCgroupPath(const std::string& proc_self_cgroup) {
    std::istringstream in(proc_self_cgroup);
    std::string line;
    // The first matching line wins, and substr(3) keeps the slash: "0::/a/b" gives "/a/b".
    while (std::getline(in, line))
        if (line.compare(0, 3, "0::") == 0 && line.size() > 3 && line[3] == '/') return line.substr(3);
    return std::nullopt;
}

}  // namespace starsift
