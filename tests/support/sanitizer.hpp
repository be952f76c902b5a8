#pragma once
// Whether the address sanitizer is built in (GCC's and clang's ways of
// saying so): tests of deep or big shapes scale them down under it.

#if defined(__SANITIZE_ADDRESS__)
#define QUORIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIN_ASAN 1
#endif
#endif

namespace quorin::test_support {
#ifdef QUORIN_ASAN
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
}  // namespace quorin::test_support
