// Internal: the column map of one StretchBlt, prepared once for all its rows,
// and the row kernels that apply it (colour in column_color.cpp). Destination pixel i of a
// stretched row combines source pixels [first[i], last[i]) of one (already row-combined) source
// row: AND (kAnd), OR (kOr), or takes the first (kCopy).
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
  void MonoRow(std::uint8_t* d, const std::uint8_t* sRow) const;

 private:
  // A mono span read as one 32-bit load at `byte`, tested against `mask`
  // (in memory byte order, so the load needs no byte swap).
  struct MonoProbe {
    std::uint32_t mask;
    std::uint32_t byte;
  };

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
  // Mono: probes for pixels [0, probed_); the rest are too wide for one load.
  // groupMasks_: the masks of each four probes in reverse order, as the
  // vector test takes them.
  std::vector<MonoProbe> probes_;
  std::vector<std::uint32_t> groupMasks_;
  std::size_t probed_ = 0;
};

}  // namespace gdi::kernels
