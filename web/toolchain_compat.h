// What the C++20 library of Debian's Emscripten (3.1.x) lacks and the editor's code
// uses, taken from the compiler's built-ins; included ahead of every source of the
// web build. Where the library has it, nothing is added.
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
