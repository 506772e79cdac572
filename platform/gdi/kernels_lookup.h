// Internal: indices looked up many at a time with permutes where the
// processor has them, the table held in registers as planes: with AVX-512
// VBMI three byte planes (64 pixels a step), with AVX-512BW alone two
// 16-bit planes (32 pixels a step). The scalar loop takes a table load a
// pixel; byte planes take about half an instruction a pixel, word planes
// about one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gdi::kernels {

// The ways, each needing more of the processor than the one before. The
// gathers of AVX2 and AVX-512F are missing on purpose: on the processor
// measured (AMD Zen 4) they took 1.4 to 1.7 times the scalar loop's time.
enum class Lookup : std::uint8_t {
  kScalar,       // Index8ToColor, a table load a pixel
  kWordPermute,  // AVX-512BW: vpermi2w over the table's low and high words
  kBytePermute,  // AVX-512 VBMI: vpermi2b over its blue, green and red bytes
};

// What the processor has.
bool CanLookup(Lookup way);
// The way in use: the best the processor has, unless a test or benchmark
// chose one it has (false and nothing changes when it lacks it). Planes
// carry the way they were made for, so a choice never tears a blit.
Lookup ActiveLookup();
bool SetLookupForTesting(Lookup way);
void ResetLookupForTesting();
// "scalar", "words", "bytes": the names tests and benchmarks choose by.
std::string_view LookupName(Lookup way);
std::optional<Lookup> LookupNamed(std::string_view name);

struct LutPlanes {
  Lookup way = Lookup::kScalar;
  alignas(64) std::uint8_t bytes[3][256];   // kBytePermute: blue, green, red
  alignas(64) std::uint16_t words[2][256];  // kWordPermute: green-blue, red
};

// True when planes are made and Lookup64 may be called (a permute way is
// in use).
bool HasPermuteLookup();
// The planes of the way in use.
void MakePlanes(const std::uint32_t* lut, LutPlanes& planes);
// The same, kept on this thread for the next call with an equal table (the
// frames of an animation mostly share one, and a small frame's blit is not
// much more than making them): valid until the next call on this thread.
const LutPlanes& PlanesOf(const std::uint32_t* lut);
// d[0, 64 * blocks) = the pixels of indices s[0, 64 * blocks) (top byte 0).
void Lookup64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks, const LutPlanes& planes);

// d[0, n) from s[0, n): the whole blocks of 64 through the planes when
// given, the rest through lut.
void LookupRow(std::uint32_t* d, const std::uint8_t* s, std::size_t n, const std::uint32_t* lut,
               const LutPlanes* planes);

// The same pixels as planes: d[i] blue, d[stride + i] green, d[2 * stride
// + i] red, for i < n; the planes' bytes straight from the permutes, with
// no interleaving into pixels (what area averaging sums).
void LookupPlanarRow(std::uint8_t* d, std::size_t stride, const std::uint8_t* s, std::size_t n,
                     const std::uint32_t* lut, const LutPlanes* planes);

// From this many pixels in one call on, making the planes pays.
inline constexpr std::size_t kPlanesFrom = 2048;

}  // namespace gdi::kernels
