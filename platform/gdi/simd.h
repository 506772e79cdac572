// Internal: 32-byte vectors for the row kernels (GCC and Clang vector
// extensions), and the attribute that builds a kernel twice on x86-64: once
// for AVX2, picked when the program loads on a processor that has it (one
// register per vector), once for the baseline (two SSE2 registers).
#pragma once

#include <cstdint>
#include <cstring>

// The vectors never cross a call that is not inlined, so the note that their
// passing differs with and without AVX does not apply.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// GDI_KERNEL goes on a function of the kernel's own file (internal linkage),
// which the kernel's plain function calls: Clang 14 gets calls to the built
// versions from other files wrong. Not under ThreadSanitizer, which
// instruments the loader's choice of build before it is set up.
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__SANITIZE_THREAD__)
#define GDI_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define GDI_KERNEL
#endif
// A loop body called from a GDI_KERNEL function: inlined into each build of
// it (a body left out of line is built for the baseline only).
#define GDI_INLINE [[gnu::always_inline]] inline
#define GDI_INLINE_LAMBDA __attribute__((always_inline))

namespace gdi::kernels::simd {

using U8x32 = std::uint8_t __attribute__((vector_size(32)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));

template <class V>
inline V Load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void Store(void* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace gdi::kernels::simd
