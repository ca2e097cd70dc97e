// Paths chosen by what the host processor offers, each beside a portable twin
// that gives the same results. A build with KORVEX_PORTABLE defined (the
// CMake option of that name) takes the portable twin everywhere, so that a
// check can build and test those twins on any host.
#pragma once

// SSE2 intrinsics (x86-64 always has them).
#if defined(__SSE2__) && !defined(KORVEX_PORTABLE)
#define KORVEX_HOST_SSE2 1
#else
#define KORVEX_HOST_SSE2 0
#endif

// 32-byte integer vectors, compiled for AVX2 and taken at run time when the
// processor reports it.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KORVEX_PORTABLE)
#define KORVEX_WIDE_VECTORS 1
#define KORVEX_WIDE_TARGET __attribute__((target("avx2")))
#else
#define KORVEX_WIDE_VECTORS 0
#define KORVEX_WIDE_TARGET
#endif
