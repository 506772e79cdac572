// Internal: row kernels of the blits, stretch and DIB conversion. Each works
// on whole words of a row; none calls a function per pixel, and a blit calls
// one once for all its rows.
//
// Colour rows are arrays of uint32_t 0x00RRGGBB. Mono rows are bytes packed
// most significant bit first (pixel x is bit 7 - x % 8 of byte x / 8), read
// and written as big-endian 32-bit words; a mono row's byte count is a
// multiple of 4. Positions and counts are in pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi::kernels {

enum class Rop : std::uint8_t {
  kCopy,    // D = S
  kAnd,     // D = D & S
  kXor,     // D = D ^ S
  kAndNot,  // D = D & ~S
  kOr,      // D = D | S (not a raster operation of the API; used to combine rows)
  kBlack,   // D = 0
  kWhite,   // D = all ones
};

inline constexpr std::uint32_t kWhitePixel = 0x00FFFFFF;

// --- blits: a run of rows, converted and combined in one pass ---
// Rows [0, count) of a blit: destination row k at d + k * dStride, source
// row k at s + k * sStride (0: the one source row for every destination
// row). Destination pixels [dx, dx + n) of each row become op(them, source
// pixels [sx, sx + n)); op is one of kCopy .. kOr, and pixels outside the
// range are untouched. Source and destination rows do not overlap; a mono
// source row has sRowBytes bytes.
struct RowRun {
  std::uint8_t* d;
  std::size_t dStride;
  const std::uint8_t* s;
  std::size_t sStride;
  std::size_t count;
};
void ColorRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n);
void MonoRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sRowBytes, std::size_t sx,
             std::size_t n);
// A mono source into colour: its 0 is the pixel zero, its 1 the pixel one.
void ExpandMonoRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sRowBytes,
                   std::size_t sx, std::size_t n, std::uint32_t zero, std::uint32_t one);
// An indexed source (a byte a pixel) into colour: each index through lut
// (256 ready pixels), then op.
void IndexedRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n,
                const std::uint32_t* lut);
// A colour source into mono: 1 where (pixel & 0x00FFFFFF) == match.
void ReduceColorRop(Rop op, const RowRun& rows, std::size_t dx, std::size_t sx, std::size_t n,
                    std::uint32_t match);

// --- fills: pixels [dx, dx + n) of each destination row of the run (its
// source unused) ---
void ColorFill(const RowRun& rows, std::size_t dx, std::size_t n, std::uint32_t value);
// To 1 (ones) or 0.
void MonoFill(const RowRun& rows, std::size_t dx, std::size_t n, bool ones);

// --- single rows ---
// d[i] = pixel sx + i of the mono row ? one : zero, for i < n.
inline void ExpandMono(std::uint32_t* d, const std::uint8_t* sRow, std::size_t sRowBytes,
                       std::size_t sx, std::size_t n, std::uint32_t zero, std::uint32_t one) {
  ExpandMonoRop(Rop::kCopy, {reinterpret_cast<std::uint8_t*>(d), 0, sRow, 0, 1}, 0, sRowBytes, sx,
                n, zero, one);
}
// Packs n bits from bit 0 of d (ceil(n / 32) * 4 bytes written, the bits past
// n zero): 1 where (s[i] & 0x00FFFFFF) == match.
void ReduceColor(std::uint8_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t match);

// --- DIB rows (lut: 256 ready pixels) ---
void Index8ToColor(std::uint32_t* d, const std::uint8_t* s, std::size_t n,
                   const std::uint32_t* lut);
void Index4ToColor(std::uint32_t* d, const std::uint8_t* s, std::size_t n,
                   const std::uint32_t* lut);
void Bgr24ToColor(std::uint32_t* d, const std::uint8_t* s, std::size_t n);
// Copies n pixels clearing the top byte (BGRX <-> 0x00RRGGBB on little-endian
// memory they are the same bytes).
void CopyClearTop(std::uint32_t* d, const std::uint32_t* s, std::size_t n);

// --- stretch rows (the column map is in column_map.h) ---
// d[i] = rows[0][i] & rows[1][i] & ... & rows[count - 1][i] (kAnd) or the
// same with | (kOr), for i < bytes; count >= 1.
void CombineRows(Rop combine, std::uint8_t* d, const std::uint8_t* const* rows, std::size_t count,
                 std::size_t bytes);

// d[i] = lut[s[at[i]]] for i < n: an indexed row sampled one pixel a
// destination pixel.
void SampleIndices(std::uint32_t* d, const std::uint8_t* s, const std::int32_t* at, std::size_t n,
                   const std::uint32_t* lut);

// Bytes of a packed mono row of n pixels (multiple of 4).
constexpr std::size_t MonoBytes(std::size_t n) {
  return (n + 31) / 32 * 4;
}

}  // namespace gdi::kernels
