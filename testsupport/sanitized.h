// Whether this test program is built with a sanitizer that maps shadow memory
// (AddressSanitizer, ThreadSanitizer): such a program needs far more address space
// than any limit a memory-bound test sets, so those tests run without the limit.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

}  // namespace testsupport
