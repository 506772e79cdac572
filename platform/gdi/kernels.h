// Internal: row kernels of the blits, stretch and DIB conversion. Each works
// on one row at a time on whole words; none calls a function per pixel.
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

// --- colour rows ---
// d[i] = op(d[i], s[i]) for i < n; op is one of kCopy .. kOr.
void ColorRop(Rop op, std::uint32_t* d, const std::uint32_t* s, std::size_t n);
void ColorFill(std::uint32_t* d, std::size_t n, std::uint32_t value);

// --- mono rows ---
// Destination pixels [dx, dx + n) of dRow = op(them, source pixels [sx, sx + n)
// of sRow), which has sRowBytes bytes; op is one of kCopy .. kOr. Pixels
// outside the range are untouched. The rows may not overlap.
void MonoRop(Rop op, std::uint8_t* dRow, std::size_t dx, const std::uint8_t* sRow,
             std::size_t sRowBytes, std::size_t sx, std::size_t n);
// Sets pixels [dx, dx + n) to 1 (ones) or 0.
void MonoFill(std::uint8_t* dRow, std::size_t dx, std::size_t n, bool ones);

// --- conversions ---
// d[i] = op(d[i], pixel sx + i of the mono row ? one : zero), for i < n; op
// is one of kCopy .. kOr.
void ExpandMonoRop(Rop op, std::uint32_t* d, const std::uint8_t* sRow, std::size_t sRowBytes,
                   std::size_t sx, std::size_t n, std::uint32_t zero, std::uint32_t one);
inline void ExpandMono(std::uint32_t* d, const std::uint8_t* sRow, std::size_t sRowBytes,
                       std::size_t sx, std::size_t n, std::uint32_t zero, std::uint32_t one) {
  ExpandMonoRop(Rop::kCopy, d, sRow, sRowBytes, sx, n, zero, one);
}
// Packs n bits from bit 0 of d (ceil(n / 32) * 4 bytes written, the bits past
// n zero): 1 where (s[i] & 0x00FFFFFF) == match.
void ReduceColor(std::uint8_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t match);
// Destination pixels [dx, dx + n) of the mono row dRow = op(them, the bits
// ReduceColor makes of s[0, n)); op is one of kCopy .. kOr. Pixels outside
// the range are untouched.
void ReduceColorRop(Rop op, std::uint8_t* dRow, std::size_t dx, const std::uint32_t* s,
                    std::size_t n, std::uint32_t match);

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

// Bytes of a packed mono row of n pixels (multiple of 4).
constexpr std::size_t MonoBytes(std::size_t n) {
  return (n + 31) / 32 * 4;
}

}  // namespace gdi::kernels
