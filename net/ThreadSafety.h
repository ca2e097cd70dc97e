// Lock rules the compiler checks: clang's thread-safety analysis reads these
// (the network library builds with -Wthread-safety under clang); other
// compilers see nothing.
#pragma once

#if defined(__clang__)
#define KORVEX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define KORVEX_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks.
#define KORVEX_CAPABILITY(name) KORVEX_THREAD_ATTRIBUTE(capability(name))
// A field read and written only with the lock held.
#define KORVEX_GUARDED_BY(lock) KORVEX_THREAD_ATTRIBUTE(guarded_by(lock))
// A function called with the lock held, that takes it, or that lets it go.
#define KORVEX_REQUIRES(...) KORVEX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define KORVEX_ACQUIRE(...) KORVEX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define KORVEX_RELEASE(...) KORVEX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function whose body the analysis skips: the lock calls themselves.
#define KORVEX_NO_THREAD_SAFETY_ANALYSIS KORVEX_THREAD_ATTRIBUTE(no_thread_safety_analysis)
