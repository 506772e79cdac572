// Internal: the summing kernels of an area-averaging stretch (HALFTONE) and
// of a shrunk masked picture. Weights are fixed point, those of one
// destination pixel summing to 2^15 (kAreaUnit, stretch_axis.h), a whole
// weight only alone: rows are weighed into 16-bit channels with 7 bits of
// fraction, then columns into pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi::kernels {

// v[b] = the sum over k of rows[k][b] * 128 * weights[k] / 2^15, each term
// truncated, for b < bytes: the channel bytes of `count` source rows
// weighed (v holds each channel times 128).
void WeighRows(std::uint16_t* v, const std::uint8_t* const* rows, const std::uint16_t* weights,
               std::size_t count, std::size_t bytes);

// The columns of destination pixels [0, n): pixel i weighs the pixels
// first[i] .. first[i] + count[i] - 1 of a weighed row with
// weights[at[i] ...] (summing to 2^15, of more than one an even number, a
// 0 last after an odd count, whose pixel past the span is read); the
// weighed row starts at pixel `origin`.
struct AreaColumns {
  std::int32_t origin;
  const std::int32_t* first;
  const std::uint32_t* count;
  const std::uint32_t* at;
  const std::uint16_t* weights;
  std::size_t n;
};
// d[i] = the weighed pixel, each channel rounded.
void AverageColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns);
// d[i] = average + (1 - coverage) * d[i] per colour channel, rounded, where
// the weighed pixel's top byte is the coverage (255: all opaque) and its
// colour channels the average of a premultiplied picture.
void BlendColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns);

}  // namespace gdi::kernels
