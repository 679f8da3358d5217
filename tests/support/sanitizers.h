// Whether the tests are built under a sanitizer: a sanitized program
// reserves more address space than an address-space limit leaves, and ends
// itself on an allocation too large instead of failing it, so the tests that
// run a program under such a limit, or make such an allocation, skip.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif
