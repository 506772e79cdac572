// Internal: the summing kernels of an area-averaging stretch (HALFTONE) and
// of a shrunk masked picture. Weights are fixed point, those of one
// destination pixel summing to 2^15 (kAreaUnit, stretch_axis.h), a whole
// weight only alone: rows are weighed into 16-bit channels with 7 bits of
// fraction, then columns into pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi::kernels {

// v[b] = the sum over the terms of S * 128 * w / 2^15, each truncated, for
// b < bytes: the channel bytes of `count` source rows weighed (v holds each
// channel times 128). A term is the first row's or the last row's byte S
// with its weight, or the sum S of the bytes of up to 256 of the rows
// between them, which weigh alike (weights[1], at most 2^15 / (count - 2),
// as BuildAreaAxis makes them): summed, then weighed once.
void WeighRows(std::uint16_t* v, const std::uint8_t* const* rows, const std::uint16_t* weights,
               std::size_t count, std::size_t bytes);

// The columns of destination pixels [0, n): pixel i weighs the pixels
// first[i] .. first[i] + count[i] - 1 of a weighed row with
// weights[at[i] ...] (summing to 2^15, of more than one an even number, a
// 0 last after an odd count, whose pixel past the span is read); the
// weighed row starts at pixel `origin`. quads and quadAt: the weights by
// fours (stretch_axis.h), for the sums over planes.
struct AreaColumns {
  std::int32_t origin;
  const std::int32_t* first;
  const std::uint32_t* count;
  const std::uint32_t* at;
  const std::uint16_t* weights;
  std::size_t n;
  const std::uint32_t* quadAt;
  const std::uint16_t* quads;
  const std::uint32_t* laneAt;
  const std::uint32_t* lanes;
  // Per pixel `octetTaps` weights (8 or 16, 0 past its count), or
  // octetTaps 0; pixels past a pixel's last are then read up to that many.
  std::uint32_t octetTaps;
  bool octetWhole;  // some pixel's octets hold its whole weight halved
  const std::uint16_t* octets;
};
// The kernels' ways, each needing more of the processor than the one
// before: the baseline's two rows a pass and two column taps a multiply-add;
// AVX2's all of a row's source rows in one pass 32 bytes a step and four
// taps a multiply-add (reading up to three pixels past a pixel's last,
// weighed 0); AVX-512BW's rows 64 bytes a step and, where the columns have
// octets, four destination pixels a pass, eight taps a multiply-add lane.
// All give the same sums (exact integer sums of the same terms). The
// best the processor has is used unless a test chose one it has (false and
// nothing changes when it lacks it).
enum class AverageWay : std::uint8_t { kBaseline, kAvx2, kAvx512 };
bool SetAverageWayForTesting(AverageWay way);
void ResetAverageWayForTesting();

// d[i] = the weighed pixel, each channel rounded.
void AverageColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns);
// The same from a weighed row of planes (an indexed source looked up as
// planes): blue from v, green from v + stride, red from v + 2 * stride; the
// top byte 0. Up to three pixels past a pixel's last are read (weighed 0).
void AveragePlanes(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                   const AreaColumns& columns);
// BlendColumns from planes: blue, green, red and the coverage, `stride`
// apart (as AveragePlanes).
void BlendPlanes(std::uint32_t* d, const std::uint16_t* v, std::size_t stride,
                 const AreaColumns& columns);
// d[k] = 255 where mask bit x0 + k (first pixel in a byte's top bit) is 0,
// else 0, for k < n: a mask row's opacity as a plane.
void OpacityBytes(std::uint8_t* d, const std::uint8_t* mask, std::size_t x0, std::size_t n);
// d[k] = s[k] with 0xFF in its top byte where mask bit x0 + k is 0, for
// k < n: a masked picture's row with its opacity.
void CopyWithOpacity(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* mask,
                     std::size_t x0, std::size_t n);
// d[i] = average + (1 - coverage) * d[i] per colour channel, rounded, where
// the weighed pixel's top byte is the coverage (255: all opaque) and its
// colour channels the average of a premultiplied picture.
void BlendColumns(std::uint32_t* d, const std::uint16_t* v, const AreaColumns& columns);

}  // namespace gdi::kernels
