// What the C++20 library of Debian's Emscripten (3.1.x) lacks and the code of the
// web build uses, taken from the compiler's built-ins and the C library; included
// ahead of every source of the web build. Where the library has it, nothing is
// added.
#pragma once
#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(__cplusplus) && !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace std {
// from_chars for double in the general and fixed formats (zmdtool's numbers), on the
// C library's correctly rounded strtod: no leading blanks or '+', no hexadecimal
// (a "0x" reads as the 0 alone, as from_chars does), a value beyond the range of
// double is out of range.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* at = first;
    if (at != last && *at == '-') ++at;
    if (at == last || *at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v' ||
        *at == '+' || *at == '-') {
        return {first, errc::invalid_argument};
    }
    string text(first, last);
    if (last - at >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) text.resize(size_t(at - first) + 1);
    errno = 0;
    char* end = nullptr;
    const double parsed = strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE && isinf(parsed)) return {ptr, errc::result_out_of_range};
    value = parsed;
    return {ptr, errc()};
}

// to_chars for float and double, the shortest form: the fewest significant digits
// that read back as the same value, written in fixed or in scientific notation,
// whichever is shorter (fixed on a tie), as printf's f and e write them.
template <class Real>
inline to_chars_result ShortestToChars(char* first, char* last, Real value) {
    string text;
    if (isnan(value)) {
        text = signbit(value) ? "-nan" : "nan";
    } else if (isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        char scientific[48];
        constexpr int MOST_DIGITS = is_same_v<Real, float> ? 9 : 17;
        for (int precision = 0; precision < MOST_DIGITS; ++precision) {
            snprintf(scientific, sizeof scientific, "%.*e", precision, double(value));
            const Real back =
                is_same_v<Real, float> ? Real(strtof(scientific, nullptr)) : Real(strtod(scientific, nullptr));
            if (back == value) break;
        }
        // The digits and the decimal exponent of the shortest form.
        const char* mantissa = scientific[0] == '-' ? scientific + 1 : scientific;
        const char* e = strchr(mantissa, 'e');
        string digits;
        for (const char* c = mantissa; c < e; ++c)
            if (*c != '.') digits += *c;
        const int exponent = atoi(e + 1);
        const string sign = signbit(value) ? "-" : "";
        string fixed;
        if (value == Real(0)) {
            fixed = "0";
        } else if (int(digits.size()) <= exponent + 1) {
            // A whole number: printf's %.0f, whose digits are the value's own to the
            // last (as many as the shortest digits padded with zeros).
            char whole[400];
            snprintf(whole, sizeof whole, "%.0f", fabs(double(value)));
            fixed = whole;
        } else if (exponent >= 0) {
            fixed = digits;
            fixed.insert(size_t(exponent) + 1, ".");
        } else {
            fixed = "0." + string(size_t(-exponent - 1), '0') + digits;
        }
        string exp = to_string(exponent < 0 ? -exponent : exponent);
        if (exp.size() < 2) exp = "0" + exp;
        const string sci = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "e" +
                           (exponent < 0 ? "-" : "+") + exp;
        text = sign + (fixed.size() <= sci.size() ? fixed : sci);
    }
    if (last - first < ptrdiff_t(text.size())) return {last, errc::value_too_large};
    memcpy(first, text.data(), text.size());
    return {first + text.size(), errc()};
}

inline to_chars_result to_chars(char* first, char* last, float value) { return ShortestToChars(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, double value) { return ShortestToChars(first, last, value); }
}  // namespace std
#endif
