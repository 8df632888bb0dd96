#pragma once

// QUORVANE_ADDRESS_SANITIZER is defined in a build with AddressSanitizer (a
// test build, never a user's), whose runtime reserves terabytes of address
// space at start and runs everything a few times slower.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_ADDRESS_SANITIZER 1
#endif
#endif
