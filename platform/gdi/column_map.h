// Internal: the column map of one StretchBlt, prepared once for all its rows,
// and the row kernels that apply it (column_color.cpp, column_mono.cpp).
// Destination pixel i of a stretched row combines source pixels
// [first[i], last[i]) of one (already row-combined) source row: AND (kAnd),
// OR (kOr), or takes the first (kCopy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/kernels.h"

namespace gdi::kernels {

// How the colour spans of the body of a row are read: kGather one pixel;
// kPair spans of 1-2 pixels; kWordsK spans of K..2K pixels as two (possibly
// overlapping) runs of K, the first at first[i] and the second at tail[i];
// kWide any span of 4 or more in runs of 4. Pixels outside the body are
// combined one source pixel at a time.
enum class ColorPlan : std::uint8_t { kGather, kPair, kWords2, kWords4, kWords8, kWide, kLoop };

// A prepared colour map as the row kernel takes it (column_color.cpp).
struct ColorSpans {
  ColorPlan plan;
  Rop combine;
  const std::int32_t* first;
  const std::int32_t* last;
  const std::int32_t* tail;
  std::size_t n;
  std::size_t bodyBegin;
  std::size_t bodyEnd;
};
void CombineColorSpans(const ColorSpans& spans, std::uint32_t* d, const std::uint32_t* s);

// A prepared mono map as the row kernel takes it (column_mono.cpp). Pixels
// [0, 4 * groups) go four at a time: group g is one 64-bit load at
// groupBytes[g], pixel 4 g + j tested against groupMasks[4 g + j]; pixels
// [4 * groups, probed) one 32-bit load each at probeBytes[i] against
// probeMasks[i]; the rest bit by bit. Masks are in memory byte order, so the
// loads need no byte swap.
struct MonoSpans {
  bool all;     // a span gives 1 when all its bits are 1 (AND), else when any is
  bool single;  // spans of one pixel
  const std::int32_t* first;
  const std::int32_t* last;
  std::size_t n;
  std::size_t rowBytes;
  const std::uint32_t* groupBytes;
  const std::uint64_t* groupMasks;
  std::size_t groups;
  const std::uint32_t* probeBytes;
  const std::uint32_t* probeMasks;
  std::size_t probed;
};
void CombineMonoSpans(const MonoSpans& spans, std::uint8_t* d, const std::uint8_t* sRow);

class ColumnMap {
 public:
  // Spans are non-empty and non-decreasing. single: every span has one pixel
  // (then colour pixels are copied as they are; combined ones lose their top
  // byte with AND). monoRowBytes: bytes of every mono row given to MonoRow.
  void Prepare(Rop combine, bool single, const std::int32_t* first, const std::int32_t* last,
               std::size_t n, bool colour, std::size_t monoRowBytes);

  std::size_t Size() const { return first_.size(); }
  // d[i] for i < Size() from the colour row s.
  void ColorRow(std::uint32_t* d, const std::uint32_t* s) const {
    CombineColorSpans({plan_, combine_, first_.data(), last_.data(), tail_.data(), first_.size(),
                       bodyBegin_, bodyEnd_},
                      d, s);
  }
  // The mono counterpart: packs the results from bit 0 of d (MonoBytes(Size())
  // bytes written, the bits past Size() zero).
  void MonoRow(std::uint8_t* d, const std::uint8_t* sRow) const {
    CombineMonoSpans({combine_ == Rop::kAnd && !single_, single_, first_.data(), last_.data(),
                      first_.size(), monoRowBytes_, groupBytes_.data(), groupMasks_.data(),
                      groupBytes_.size(), probeBytes_.data(), probeMasks_.data(), probed_},
                     d, sRow);
  }

 private:
  void PrepareColor();
  void PrepareMono(std::size_t rowBytes);

  bool prepared_ = false;
  Rop combine_ = Rop::kCopy;
  bool single_ = true;
  bool colour_ = false;
  std::size_t monoRowBytes_ = 0;
  std::vector<std::int32_t> first_;
  std::vector<std::int32_t> last_;
  // Colour.
  ColorPlan plan_ = ColorPlan::kLoop;
  std::vector<std::int32_t> tail_;
  std::size_t bodyBegin_ = 0;
  std::size_t bodyEnd_ = 0;
  // Mono (see MonoSpans).
  std::vector<std::uint32_t> groupBytes_;
  std::vector<std::uint64_t> groupMasks_;
  std::vector<std::uint32_t> probeBytes_;
  std::vector<std::uint32_t> probeMasks_;
  std::size_t probed_ = 0;
};

}  // namespace gdi::kernels
