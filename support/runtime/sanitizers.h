// Which sanitizer the layer is built under, for the few places that must act otherwise there:
// MIRE_ADDRESS_SANITIZER and MIRE_THREAD_SANITIZER, whichever compiler names them (GCC's
// __SANITIZE_*__ macros, clang's __has_feature).
#ifndef MIRE_RUNTIME_SANITIZERS_H
#define MIRE_RUNTIME_SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define MIRE_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define MIRE_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(MIRE_ADDRESS_SANITIZER)
#define MIRE_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer) && !defined(MIRE_THREAD_SANITIZER)
#define MIRE_THREAD_SANITIZER 1
#endif
#endif

#endif
