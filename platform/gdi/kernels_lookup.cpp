// Indices looked up through planes of the table held in registers. Byte
// planes: per plane two two-register byte permutes (128 entries each) and a
// blend on the index's top bit, then the planes interleaved into pixels.
// Word planes: per plane four two-register word permutes (64 entries each)
// and blends on the index's two top bits, then the low and high words
// interleaved.
#include "platform/gdi/kernels_lookup.h"

#include <array>
#include <atomic>
#include <cstring>

#include "platform/gdi/kernels.h"

#if defined(__x86_64__)
#include "platform/gdi/lookup_512.h"
#endif

namespace gdi::kernels {
namespace {

// Translates rows of 8-bit indices through a 256-entry colour table, into packed pixels or three
// separate byte planes. The way is the best the processor offers unless one has been forced, and
// the table is split into planes laid out for it. Planes carry the way they were built for, and
// dispatch follows that tag rather than the current choice, so a later change of choice cannot
// pair planes with the wrong kernel. The wide kernels take whole blocks of 64 indices; the row
// functions finish the remainder from the table itself, so table and planes must hold the same
// colours.
Lookup Detect() {
#if defined(__x86_64__)
  // Bytes are offered only on top of both features the word way needs, so a processor that has the
  // better way can run the lesser one too. CanLookup's comparison depends on this.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    return __builtin_cpu_supports("avx512vbmi") ? Lookup::kBytePermute : Lookup::kWordPermute;
  }
#endif
  return Lookup::kScalar;
}

Lookup Best() {
  static const Lookup best = Detect();
  return best;
}

// -1: the best; else the way a test chose.
std::atomic<int> chosen{-1};

#if defined(__x86_64__)

#define GDI_AVX512BW __attribute__((target("avx512f,avx512bw")))

GDI_VBMI void BytePermute64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks,
                            const LutPlanes& planes) {
  // The planes are loaded once per call, not per block; each block of 64 indices then yields four
  // registers of 16 pixels.
  const vbmi::PlaneRegisters r = vbmi::LoadPlanes(planes);
  for (std::size_t b = 0; b < blocks; ++b, s += 64, d += 64) {
    __m512i pixels[4];
    vbmi::Lookup64Pixels(r, _mm512_loadu_si512(s), pixels);
    for (int g = 0; g < 4; ++g) _mm512_storeu_si512(d + 16 * g, pixels[g]);
  }
}

GDI_VBMI void MakeBytePlanes(const std::uint32_t* lut, LutPlanes& planes) {
  for (unsigned i = 0; i < 256; i += 16) {
    const __m512i v = _mm512_loadu_si512(lut + i);
    for (unsigned p = 0; p < 3; ++p) {
      // The narrowing keeps the low byte of each shifted lane: entry 0x00332211 puts 0x11, 0x22
      // and 0x33 in planes 0, 1 and 2, and its top byte is dropped. The store needs 16-byte
      // alignment.
      _mm_store_si128(reinterpret_cast<__m128i*>(planes.bytes[p] + i),
                      _mm512_cvtepi32_epi8(_mm512_srli_epi32(v, 8 * p)));
    }
  }
}

GDI_VBMI void BytePlanes64(std::uint8_t* d, std::size_t stride, const std::uint8_t* s,
                           std::size_t blocks, const LutPlanes& planes) {
  __m512i t[3][4];
  // Four registers of 64 bytes cover a plane's 256 entries. These are aligned loads, so each plane
  // must start on a 64-byte boundary.
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 4; ++q) t[p][q] = _mm512_load_si512(planes.bytes[p] + 64 * q);
  for (std::size_t b = 0; b < blocks; ++b, s += 64, d += 64) {
    const __m512i idx = _mm512_loadu_si512(s);
    // The permutes read only the low seven bits of an index, so bit 7 has to choose between their
    // results. Index 200 has bit 7 set and low bits 72: second register of the upper pair, byte 8,
    // which is entry 128 + 64 + 8.
    const __mmask64 high = _mm512_movepi8_mask(idx);
    for (std::size_t p = 0; p < 3; ++p) {
      const __m512i low = _mm512_permutex2var_epi8(t[p][0], idx, t[p][1]);
      const __m512i top = _mm512_permutex2var_epi8(t[p][2], idx, t[p][3]);
      _mm512_storeu_si512(d + p * stride, _mm512_mask_blend_epi8(high, low, top));
    }
  }
}

// Two 16-bit planes of each 32 indices, handed to emit(k, planes) for the
// k-th 32.
template <class Emit>
GDI_AVX512BW void WordLookup(const std::uint8_t* s, std::size_t blocks, const LutPlanes& planes,
                             const Emit& emit) {
  // Eight registers of 32 words cover the 256 entries of a plane.
  __m512i t[2][8];
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 8; ++q) t[p][q] = _mm512_load_si512(planes.words[p] + 32 * q);
  // A two-register word permute reads only index bits 0 to 5, so bits 6 and 7 are tested apart to
  // pick one of four results. Index 200 sets both and leaves 8: word 8 of register 6, entry 6 * 32
  // + 8.
  const __m512i bit6 = _mm512_set1_epi16(64);
  const __m512i bit7 = _mm512_set1_epi16(128);
  for (std::size_t k = 0; k < 2 * blocks; ++k, s += 32) {
    // Widened with zeros because the word permute takes its indices in 16-bit lanes.
    const __m512i idx =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    const __mmask32 from64 = _mm512_test_epi16_mask(idx, bit6);
    const __mmask32 from128 = _mm512_test_epi16_mask(idx, bit7);
    __m512i plane[2];
    for (int p = 0; p < 2; ++p) {
      const __m512i a = _mm512_permutex2var_epi16(t[p][0], idx, t[p][1]);
      const __m512i b = _mm512_permutex2var_epi16(t[p][2], idx, t[p][3]);
      const __m512i c = _mm512_permutex2var_epi16(t[p][4], idx, t[p][5]);
      const __m512i e = _mm512_permutex2var_epi16(t[p][6], idx, t[p][7]);
      // The inner blends choose by bit 6 within each half of the table, the outer one chooses the
      // half by bit 7.
      plane[p] = _mm512_mask_blend_epi16(from128, _mm512_mask_blend_epi16(from64, a, b),
                                         _mm512_mask_blend_epi16(from64, c, e));
    }
    emit(k, plane);
  }
}

// The planes interleaved into pixels.
struct WordPixels {
  std::uint32_t* d;
  GDI_AVX512BW void operator()(std::size_t k, const __m512i (&plane)[2]) const {
    // Lane k of the interleaved words holds pixels 8k + 0..3 (low) and
    // 8k + 4..7 (high): the quadwords of pixels 0..15, then 16..31.
    const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    // The low word comes first in each pair, which on this little-endian platform makes plane 1
    // the upper half of the pixel. Unpacking works within 128-bit lanes, so the pixels come out of
    // order until the permutes below.
    const __m512i low = _mm512_unpacklo_epi16(plane[0], plane[1]);
    const __m512i high = _mm512_unpackhi_epi16(plane[0], plane[1]);
    // Selectors 0 to 7 take quadwords of `low`, 8 to 15 those of `high`. Read from the lowest
    // lane, `first` is 0, 1, 8, 9, 2, 3, 10, 11: pixels 0..3, 4..7, 8..11, 12..15.
    _mm512_storeu_si512(d + 32 * k, _mm512_permutex2var_epi64(low, first, high));
    _mm512_storeu_si512(d + 32 * k + 16, _mm512_permutex2var_epi64(low, second, high));
  }
};

// Green-blue words split into their bytes, red words narrowed.
struct WordBytePlanes {
  std::uint8_t* d;
  std::size_t stride;
  GDI_AVX512BW void operator()(std::size_t k, const __m512i (&plane)[2]) const {
    // The first word needs no mask, as the narrowing below drops its upper byte: 0x2211 gives 0x11
    // to plane 0 and, shifted, 0x22 to plane 1.
    const __m512i words[3] = {plane[0], _mm512_srli_epi16(plane[0], 8), plane[1]};
    for (std::size_t p = 0; p < 3; ++p) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * k + p * stride),
                          _mm512_cvtepi16_epi8(words[p]));
    }
  }
};

GDI_AVX512BW void WordPermute64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks,
                                const LutPlanes& planes) {
  WordLookup(s, blocks, planes, WordPixels{d});
}

GDI_AVX512BW void WordPlanes64(std::uint8_t* d, std::size_t stride, const std::uint8_t* s,
                               std::size_t blocks, const LutPlanes& planes) {
  WordLookup(s, blocks, planes, WordBytePlanes{d, stride});
}

#endif

// The permute of each way, by Lookup (none for the scalar way).
using Lookup64Fn = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t, const LutPlanes&);
using Planes64Fn = void (*)(std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                            const LutPlanes&);
#if defined(__x86_64__)
// Indexed by the numeric value of Lookup, so the order here must follow the enumerators.
constexpr std::array<Lookup64Fn, 3> kLookup64{nullptr, WordPermute64, BytePermute64};
constexpr std::array<Planes64Fn, 3> kPlanes64{nullptr, WordPlanes64, BytePlanes64};
#else
constexpr std::array<Lookup64Fn, 3> kLookup64{nullptr, nullptr, nullptr};
constexpr std::array<Planes64Fn, 3> kPlanes64{nullptr, nullptr, nullptr};
#endif

}  // namespace

bool CanLookup(Lookup way) {
  return way <= Best();
}

Lookup ActiveLookup() {
  // Relaxed order is enough: the value stands alone and publishes no other data.
  const int c = chosen.load(std::memory_order_relaxed);
  return c < 0 ? Best() : static_cast<Lookup>(c);
}

bool SetLookupForTesting(Lookup way) {
  // A way the processor lacks is refused and the earlier choice stays in force.
  if (!CanLookup(way)) return false;
  chosen.store(static_cast<int>(way), std::memory_order_relaxed);
  return true;
}

void ResetLookupForTesting() {
  chosen.store(-1, std::memory_order_relaxed);
}

std::string_view LookupName(Lookup way) {
  switch (way) {
    case Lookup::kScalar:
      return "scalar";
    case Lookup::kWordPermute:
      return "words";
    case Lookup::kBytePermute:
      return "bytes";
  }
  return "";
}

std::optional<Lookup> LookupNamed(std::string_view name) {
  for (Lookup way : {Lookup::kScalar, Lookup::kWordPermute, Lookup::kBytePermute}) {
    // Matching against LookupName keeps the spellings in one place; the match is exact, case
    // included.
    if (LookupName(way) == name) return way;
  }
  return std::nullopt;
}

bool HasPermuteLookup() {
  return ActiveLookup() != Lookup::kScalar;
}

void MakePlanes(const std::uint32_t* lut, LutPlanes& planes) {
  // Permute planes even if a test chose the scalar way since its caller asked.
  planes.way = HasPermuteLookup() ? ActiveLookup() : Best();
  if (planes.way == Lookup::kWordPermute) {
    for (unsigned i = 0; i < 256; ++i) {
      planes.words[0][i] = static_cast<std::uint16_t>(lut[i]);
      // Entry 0x00332211 becomes words 0x2211 and 0x0033. The mask makes the top byte of these
      // pixels 0, while the scalar remainder copies entries whole, so both agree only for entries
      // whose top byte is 0.
      planes.words[1][i] = static_cast<std::uint16_t>((lut[i] >> 16) & 0xFF);
    }
    return;
  }
#if defined(__x86_64__)
  if (planes.way == Lookup::kBytePermute) {
    MakeBytePlanes(lut, planes);
    return;
  }
#endif
  for (unsigned i = 0; i < 256; ++i) {
    planes.bytes[0][i] = static_cast<std::uint8_t>(lut[i]);
    planes.bytes[1][i] = static_cast<std::uint8_t>(lut[i] >> 8);
    planes.bytes[2][i] = static_cast<std::uint8_t>(lut[i] >> 16);
  }
}

// Keeps one set of planes per thread, so no lock is needed. The reference stays valid for the
// thread's life, but a later call on that thread with another table or way overwrites what it
// refers to.
const LutPlanes& PlanesOf(const std::uint32_t* lut) {
  struct Kept {
    std::array<std::uint32_t, 256> lut;
    LutPlanes planes;
    bool made = false;
  };
  thread_local Kept kept;
  // Must be the same choice MakePlanes makes; if the two differed, the tag would not match and the
  // planes would be rebuilt on every call.
  const Lookup way = HasPermuteLookup() ? ActiveLookup() : Best();
  // Contents are compared, not addresses, since a table can be edited in place or another can
  // reuse its memory. All 256 entries must therefore be readable, even if the row uses few.
  if (!kept.made || kept.planes.way != way ||
      std::memcmp(kept.lut.data(), lut, sizeof kept.lut) != 0) {
    std::memcpy(kept.lut.data(), lut, sizeof kept.lut);
    MakePlanes(lut, kept.planes);
    kept.made = true;
  }
  return kept.planes;
}

void Lookup64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks,
              const LutPlanes& planes) {
  const Lookup64Fn way = kLookup64[static_cast<std::size_t>(planes.way)];
  // Planes tagged scalar have a null entry, and then nothing is written to d.
  if (way != nullptr) way(d, s, blocks, planes);
}

void LookupRow(std::uint32_t* d, const std::uint8_t* s, std::size_t n, const std::uint32_t* lut,
               const LutPlanes* planes) {
  std::size_t done = 0;
  if (planes != nullptr && n >= 64) {
    Lookup64(d, s, n / 64, *planes);
    // Rounded down to whole blocks: for n = 150 two blocks give 128 pixels and the table supplies
    // the last 22.
    done = n / 64 * 64;
  }
  if (done < n) Index8ToColor(d + done, s + done, n - done, lut);
}

}  // namespace gdi::kernels

namespace gdi::kernels {

void LookupPlanarRow(std::uint8_t* d, std::size_t stride, const std::uint8_t* s, std::size_t n,
                     const std::uint32_t* lut, const LutPlanes* planes) {
  std::size_t done = 0;
  if (planes != nullptr && n >= 64) {
    const Planes64Fn way = kPlanes64[static_cast<std::size_t>(planes->way)];
    // With no kernel for the way, `done` stays 0 and the loop below converts the whole row.
    if (way != nullptr) {
      way(d, stride, s, n / 64, *planes);
      done = n / 64 * 64;
    }
  }
  for (std::size_t i = done; i < n; ++i) {
    const std::uint32_t p = lut[s[i]];
    d[i] = static_cast<std::uint8_t>(p);
    d[stride + i] = static_cast<std::uint8_t>(p >> 8);
    d[2 * stride + i] = static_cast<std::uint8_t>(p >> 16);
  }
}

}  // namespace gdi::kernels
