// Internal: indices looked up 64 at a time with byte permutes (AVX-512
// VBMI), where the processor has them: the table split into three byte
// planes, each 256 bytes in four registers. A scalar lookup takes a load
// and a store a pixel; this takes about half an instruction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi::kernels {

struct LutPlanes {
  alignas(64) std::uint8_t bytes[3][256];  // blue, green, red of each entry
};

// True when Lookup64 may be called.
bool HasByteLookup();
void MakePlanes(const std::uint32_t* lut, LutPlanes& planes);
// d[0, 64 * blocks) = the pixels of indices s[0, 64 * blocks) (top byte 0).
void Lookup64(std::uint32_t* d, const std::uint8_t* s, std::size_t blocks, const LutPlanes& planes);

// d[0, n) from s[0, n): the whole blocks of 64 through the planes when
// given, the rest through lut.
void LookupRow(std::uint32_t* d, const std::uint8_t* s, std::size_t n, const std::uint32_t* lut,
               const LutPlanes* planes);

// From this many pixels in one call on, making the planes pays.
inline constexpr std::size_t kPlanesFrom = 2048;

}  // namespace gdi::kernels
