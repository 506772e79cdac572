// Area averaging: StretchBlt's HALFTONE strategy and gdi::MaskedAverageBlt,
// a shrunk premultiplied picture laid over the destination. Each drawn
// destination row weighs its source rows (made colour first), then its
// columns (stretch_axis.h has the weights, kernels_average.h the sums).
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gdi/kernel_table.h"
#include "platform/gdi/kernels_average.h"
#include "platform/gdi/stretch_call.h"

namespace gdi::detail {
namespace {

namespace kernels = gdi::kernels;

// The drawn part [from, to) of an area map.
struct AreaRange {
  const AreaAxis* axis = nullptr;
  std::size_t from = 0, to = 0;
  std::size_t Size() const { return to - from; }
  std::int64_t Begin() const { return axis->begin + static_cast<std::int64_t>(from); }
  std::int32_t First(std::size_t k) const { return axis->first[from + k]; }
  std::uint32_t Count(std::size_t k) const { return axis->count[from + k]; }
  const std::uint16_t* Weights(std::size_t k) const {
    return axis->weights.data() + axis->at[from + k];
  }
  std::int32_t SourceBegin() const { return First(0); }
  std::int32_t SourceEnd() const {
    return First(Size() - 1) + static_cast<std::int32_t>(Count(Size() - 1));
  }
};

// Maps of a whole axis up to this many destination pixels, so that a
// paint's changing clip reuses them; longer ones of the drawn range alone.
constexpr std::int64_t kWholeAxis = 1 << 14;

AreaRange BuildAreaRange(AreaAxis& map, std::int64_t d0, std::int64_t dExt, std::int64_t lo,
                         std::int64_t hi, std::int64_t s0, std::int64_t sExt, std::int64_t sSize,
                         bool area) {
  const bool whole = dExt <= kWholeAxis;
  BuildAreaAxis(map, {d0, dExt, whole ? d0 : lo, whole ? d0 + dExt : hi, s0, sExt, sSize, area});
  AreaRange range{&map, 0, 0};
  const auto size = static_cast<std::int64_t>(map.Size());
  const std::int64_t from = std::clamp<std::int64_t>(lo - map.begin, 0, size);
  const std::int64_t to = std::clamp<std::int64_t>(hi - map.begin, from, size);
  range.from = static_cast<std::size_t>(from);
  range.to = static_cast<std::size_t>(to);
  return range;
}

struct AreaRanges {
  AreaRange cols, rows;
  bool Empty() const { return cols.Size() == 0 || rows.Size() == 0; }
};

AreaRanges BuildAreaAxes(StretchScratch& scratch, std::int64_t left, std::int64_t top,
                         std::int64_t width, std::int64_t height, const Box& box,
                         std::int64_t sLeft, std::int64_t sTop, std::int64_t sWidth,
                         std::int64_t sHeight, int sBitmapWidth, int sBitmapHeight) {
  // Where either axis shrinks, both take area weights: a growing axis
  // sampled while the other is averaged shows its dropped and doubled
  // pixels. Shrinking neither, the stretch stays COLORONCOLOR's.
  const bool area = sWidth > width || sHeight > height;
  return {BuildAreaRange(scratch.areaCols, left, width, box.left, box.right, sLeft, sWidth,
                         sBitmapWidth, area),
          BuildAreaRange(scratch.areaRows, top, height, box.top, box.bottom, sTop, sHeight,
                         sBitmapHeight, area)};
}

// The drawn rows, each from its source rows as `source(y)` gives them
// (`bytes` of channels of the columns the map reads), weighed, then
// `finish(r, rowsAlike, weighed, columns)` (r from 0 at the first drawn
// row): consecutive rows that take the same one source row (growing) come
// as one.
template <class Source, class Finish>
void AverageRows(StretchScratch& scratch, const AreaRanges& area, std::size_t bytes, Source source,
                 Finish finish) {
  const AreaRange& cols = area.cols;
  const AreaRange& rows = area.rows;
  // Past the end: the rows' last step of up to 64 bytes, and taps by pairs,
  // fours or octets reading up to kMostOctetTaps - 1 pixels with a 0 weight.
  const std::size_t past = std::max<std::size_t>(80, 4 * kMostOctetTaps + 16);
  if (scratch.weighed.size() < bytes + past) scratch.weighed.resize(bytes + past);
  const AreaAxis& c = *cols.axis;
  const kernels::AreaColumns columns{cols.SourceBegin(),
                                     c.first.data() + cols.from,
                                     c.count.data() + cols.from,
                                     c.at.data() + cols.from,
                                     c.weights.data(),
                                     cols.Size(),
                                     c.quadAt.data() + cols.from,
                                     c.quads.data(),
                                     c.laneAt.data() + cols.from,
                                     c.lanes.data(),
                                     c.octetTaps,
                                     c.octetWhole,
                                     c.octets.data() + cols.from * c.octetTaps};
  for (std::size_t r = 0; r < rows.Size();) {
    std::size_t same = r + 1;
    if (rows.Count(r) == 1) {
      while (same < rows.Size() && rows.Count(same) == 1 && rows.First(same) == rows.First(r))
        ++same;
    }
    scratch.sources.clear();
    for (std::uint32_t k = 0; k < rows.Count(r); ++k) {
      scratch.sources.push_back(source(rows.First(r) + static_cast<std::int32_t>(k)));
    }
    kernels::WeighRows(scratch.weighed.data(), scratch.sources.data(), rows.Weights(r),
                       rows.Count(r), bytes);
    finish(r, same - r, scratch.weighed.data(), columns);
    r = same;
  }
}

// The colour rows of the columns the map reads (rows of `bytes`), made once
// each: a ring of one more row than a destination row weighs at most, so
// that the row two destination rows share is kept for the second.
class MadeRows {
 public:
  MadeRows(StretchScratch& scratch, const AreaRange& rows, std::size_t bytes)
      : words_((bytes + 3) / 4) {
    for (std::size_t r = 0; r < rows.Size(); ++r)
      ring_ = std::max<std::size_t>(ring_, rows.Count(r));
    ++ring_;
    if (scratch.areaSources.size() < ring_ * words_) scratch.areaSources.resize(ring_ * words_);
    rows_ = scratch.areaSources.data();
    scratch.areaHeld.assign(ring_, -1);
    held_ = scratch.areaHeld.data();
  }
  // Row y, made by make(y, row) unless it is held.
  template <class Make>
  const std::uint8_t* Row(std::int32_t y, Make make) {
    const std::size_t slot = static_cast<std::size_t>(y) % ring_;
    auto* row = reinterpret_cast<std::uint8_t*>(rows_ + slot * words_);
    if (held_[slot] != y) {
      make(y, row);
      held_[slot] = y;
    }
    return row;
  }

 private:
  std::size_t words_;
  std::size_t ring_ = 0;
  std::uint32_t* rows_ = nullptr;
  std::int32_t* held_ = nullptr;
};

// Rows of a source read ahead of the one made.
constexpr std::int32_t kAheadRows = 10;
void Prefetch(const std::uint8_t* p, std::size_t bytes) {
  for (std::size_t k = 0; k < bytes; k += 64) __builtin_prefetch(p + k);
}

}  // namespace

void StretchAveraged(const StretchCall& call, StretchScratch& scratch) {
  const Bitmap& sb = call.sb;
  const AreaRanges area =
      BuildAreaAxes(scratch, call.left, call.top, call.width, call.height, call.box, call.sLeft,
                    call.sTop, call.sWidth, call.sHeight, sb.width, sb.height);
  if (area.Empty()) return;
  const AreaRange& cols = area.cols;
  const AreaRange& rows = area.rows;
  const std::int32_t x0 = cols.SourceBegin();
  const auto width = static_cast<std::size_t>(cols.SourceEnd() - x0);
  const std::size_t n = cols.Size();
  if (scratch.stretched.size() < n) scratch.stretched.resize(n);
  std::uint32_t* out = scratch.stretched.data();
  const RowBlitter blitter = call.Blitter(32);
  const auto dx = static_cast<std::size_t>(cols.Begin());
  auto blit = [&](std::size_t r, std::size_t alike) {
    blitter.Rows({call.db.Row(static_cast<int>(rows.Begin() + static_cast<std::int64_t>(r))),
                  call.db.stride, reinterpret_cast<const std::uint8_t*>(out), 0, alike},
                 dx, 4 * n, 0, n);
  };
  if (sb.Indexed()) {
    // Looked up as planes of blue, green and red: no interleaving into
    // pixels, no fourth channel weighed.
    MadeRows looked(scratch, rows, 3 * width);
    const kernels::IndexLookup lookup(
        sb.table->data(), width,
        width * static_cast<std::size_t>(rows.SourceEnd() - rows.SourceBegin()));
    const std::int32_t lastRow = rows.SourceEnd() - 1;
    auto source = [&](std::int32_t y) {
      return looked.Row(y, [&](std::int32_t yy, std::uint8_t* row) {
        // The indices are often a frame's, not read since the last loop:
        // a few rows ahead are asked for from memory meanwhile.
        Prefetch(sb.Row(std::min(yy + kAheadRows, lastRow)) + x0, width);
        lookup.PlanarRow(row, width, sb.Row(yy) + x0, width);
      });
    };
    AverageRows(scratch, area, 3 * width, source,
                [&](std::size_t r, std::size_t alike, const std::uint16_t* weighed,
                    const kernels::AreaColumns& columns) {
                  kernels::AveragePlanes(out, weighed, width, columns);
                  blit(r, alike);
                });
    return;
  }
  // A stretch within one bitmap reads from a copy of the source rows.
  std::optional<RowsCopy> copy;
  if (&sb == &call.db) copy.emplace(sb, rows.SourceBegin(), rows.SourceEnd());
  auto source = [&](std::int32_t y) -> const std::uint8_t* {
    return (copy ? copy->Row(y) : sb.Row(y)) + 4 * static_cast<std::size_t>(x0);
  };
  AverageRows(scratch, area, 4 * width, source,
              [&](std::size_t r, std::size_t alike, const std::uint16_t* weighed,
                  const kernels::AreaColumns& columns) {
                kernels::AverageColumns(out, weighed, columns);
                blit(r, alike);
              });
}

}  // namespace gdi::detail

using namespace gdi::detail;

BOOL gdi::MaskedAverageBlt(HDC dst, int x, int y, int width, int height, HDC mask, HDC colour,
                           int sx, int sy, int swidth, int sheight) {
  auto separately = [&] {
    const BOOL anded = StretchBlt(dst, x, y, width, height, mask, sx, sy, swidth, sheight, SRCAND);
    const BOOL xored =
        StretchBlt(dst, x, y, width, height, colour, sx, sy, swidth, sheight, SRCINVERT);
    return anded && xored ? TRUE : FALSE;
  };
  const Target target = ResolveTarget(dst);
  const Target m = ResolveTarget(mask);
  const Target c = ResolveTarget(colour);
  if (target.dc == nullptr || m.dc == nullptr || c.dc == nullptr || width <= 0 || height <= 0 ||
      swidth <= 0 || sheight <= 0) {
    return separately();
  }
  Bitmap& db = *target.bitmap;
  const Bitmap& mb = *m.bitmap;
  const Bitmap& cb = *c.bitmap;
  // The mask's 0 clears and its 1 keeps the destination (black text, white
  // background), both read at the same place of bitmaps of one size.
  if (db.stock || db.bitsPerPixel != 32 || mb.bitsPerPixel != 1 || cb.Format() != 32 ||
      &db == &mb || &db == &cb || mb.width != cb.width || mb.height != cb.height ||
      m.dc->origin.x != c.dc->origin.x || m.dc->origin.y != c.dc->origin.y ||
      target.dc->textColor != 0 || target.dc->bkColor != 0x00FFFFFF) {
    return separately();
  }
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  const Box box = Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
  if (box.Empty()) return TRUE;
  StretchScratch& scratch = Scratch();
  const AreaRanges area =
      BuildAreaAxes(scratch, left, top, width, height, box, std::int64_t{sx} + m.dc->origin.x,
                    std::int64_t{sy} + m.dc->origin.y, swidth, sheight, cb.width, cb.height);
  if (area.Empty()) return TRUE;
  if (!BeginDrawing(db, box)) return FALSE;
  const AreaRange& cols = area.cols;
  const AreaRange& rows = area.rows;
  const std::int32_t x0 = cols.SourceBegin();
  const auto span = static_cast<std::size_t>(cols.SourceEnd() - x0);
  MadeRows made(scratch, rows, 4 * span);
  const auto dx = static_cast<std::size_t>(cols.Begin());
  // Each drawn row of the destination from the weighed one by `blend`.
  auto blendRows = [&](auto blend) {
    return [&, blend](std::size_t r, std::size_t alike, const std::uint16_t* weighed,
                      const kernels::AreaColumns& columns) {
      for (std::size_t k = 0; k < alike; ++k) {
        const auto y = rows.Begin() + static_cast<std::int64_t>(r + k);
        blend(reinterpret_cast<std::uint32_t*>(db.Row(static_cast<int>(y))) + dx, weighed, columns);
      }
    };
  };
  if (cb.Indexed()) {
    // Planes of blue, green, red and the opacity (the mask's 0).
    const kernels::IndexLookup lookup(
        cb.table->data(), span,
        span * static_cast<std::size_t>(rows.SourceEnd() - rows.SourceBegin()));
    const std::int32_t lastRow = rows.SourceEnd() - 1;
    auto source = [&](std::int32_t y) {
      return made.Row(y, [&](std::int32_t yy, std::uint8_t* row) {
        Prefetch(cb.Row(std::min(yy + kAheadRows, lastRow)) + x0, span);
        lookup.PlanarRow(row, span, cb.Row(yy) + x0, span);
        kernels::OpacityBytes(row + 3 * span, mb.Row(yy), static_cast<std::size_t>(x0), span);
      });
    };
    AverageRows(scratch, area, 4 * span, source,
                blendRows([span](std::uint32_t* d, const std::uint16_t* v,
                                 const kernels::AreaColumns& columns) {
                  kernels::BlendPlanes(d, v, span, columns);
                }));
    return TRUE;
  }
  // The picture's colours, and its opacity (the mask's 0) in the top byte.
  auto source = [&](std::int32_t y) -> const std::uint8_t* {
    return made.Row(y, [&](std::int32_t yy, std::uint8_t* row) {
      kernels::CopyWithOpacity(reinterpret_cast<std::uint32_t*>(row),
                               reinterpret_cast<const std::uint32_t*>(cb.Row(yy)) + x0, mb.Row(yy),
                               static_cast<std::size_t>(x0), span);
    });
  };
  AverageRows(scratch, area, 4 * span, source, blendRows(kernels::BlendColumns));
  return TRUE;
}
