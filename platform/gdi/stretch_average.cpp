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

bool BuildAreaAxes(StretchScratch& scratch, std::int64_t left, std::int64_t top, std::int64_t width,
                   std::int64_t height, const Box& box, std::int64_t sLeft, std::int64_t sTop,
                   std::int64_t sWidth, std::int64_t sHeight, int sBitmapWidth, int sBitmapHeight) {
  BuildAreaAxis(scratch.areaCols,
                {left, width, box.left, box.right, sLeft, sWidth, sBitmapWidth, true});
  BuildAreaAxis(scratch.areaRows,
                {top, height, box.top, box.bottom, sTop, sHeight, sBitmapHeight, true});
  return scratch.areaCols.Size() != 0 && scratch.areaRows.Size() != 0;
}

// The drawn rows, each from its source rows as `source(y, slot)` gives them
// (colour pixels of the columns the map reads, slot < the most rows one
// destination row weighs), weighed, then `finish(r, rowsAlike, weighed,
// columns)`: consecutive rows that take the same one source row (growing)
// come as one.
template <class Source, class Finish>
void AverageRows(StretchScratch& scratch, Source source, Finish finish) {
  const AreaAxis& cols = scratch.areaCols;
  const AreaAxis& rows = scratch.areaRows;
  const std::int32_t x0 = cols.SourceBegin();
  const auto bytes = 4 * static_cast<std::size_t>(cols.SourceEnd() - x0);
  if (scratch.weighed.size() < bytes) scratch.weighed.resize(bytes);
  const kernels::AreaColumns columns{
      x0, cols.first.data(), cols.count.data(), cols.at.data(), cols.weights.data(), cols.Size()};
  for (std::size_t r = 0; r < rows.Size();) {
    std::size_t same = r + 1;
    if (rows.count[r] == 1) {
      while (same < rows.Size() && rows.count[same] == 1 && rows.first[same] == rows.first[r])
        ++same;
    }
    scratch.sources.clear();
    for (std::uint32_t k = 0; k < rows.count[r]; ++k) {
      scratch.sources.push_back(source(rows.first[r] + static_cast<std::int32_t>(k), k));
    }
    kernels::WeighRows(scratch.weighed.data(), scratch.sources.data(),
                       rows.weights.data() + rows.at[r], rows.count[r], bytes);
    finish(r, same - r, scratch.weighed.data(), columns);
    r = same;
  }
}

// Room for the colour rows of the columns the map reads, as many as one
// destination row weighs at most; its rows of `width` pixels.
std::uint32_t* SourceRows(StretchScratch& scratch, std::size_t width) {
  const auto& counts = scratch.areaRows.count;
  const std::size_t most = *std::max_element(counts.begin(), counts.end());
  if (scratch.areaSources.size() < most * width) scratch.areaSources.resize(most * width);
  return scratch.areaSources.data();
}

}  // namespace

void StretchAveraged(const StretchCall& call, StretchScratch& scratch) {
  const Bitmap& sb = call.sb;
  if (!BuildAreaAxes(scratch, call.left, call.top, call.width, call.height, call.box, call.sLeft,
                     call.sTop, call.sWidth, call.sHeight, sb.width, sb.height)) {
    return;
  }
  const AreaAxis& cols = scratch.areaCols;
  const AreaAxis& rows = scratch.areaRows;
  const std::int32_t x0 = cols.SourceBegin();
  const auto width = static_cast<std::size_t>(cols.SourceEnd() - x0);
  // A stretch within one bitmap reads from a copy of the source rows.
  std::optional<RowsCopy> copy;
  if (&sb == &call.db) copy.emplace(sb, rows.SourceBegin(), rows.SourceEnd());
  std::uint32_t* looked = sb.Indexed() ? SourceRows(scratch, width) : nullptr;
  std::optional<kernels::IndexLookup> lookup;
  if (sb.Indexed()) {
    lookup.emplace(sb.table->data(), width,
                   width * static_cast<std::size_t>(rows.SourceEnd() - rows.SourceBegin()));
  }
  auto source = [&](std::int32_t y, std::uint32_t slot) -> const std::uint8_t* {
    if (sb.Indexed()) {
      std::uint32_t* row = looked + slot * width;
      lookup->Row(row, sb.Row(y) + x0, width);
      return reinterpret_cast<const std::uint8_t*>(row);
    }
    return (copy ? copy->Row(y) : sb.Row(y)) + 4 * static_cast<std::size_t>(x0);
  };
  const std::size_t n = cols.Size();
  if (scratch.stretched.size() < n) scratch.stretched.resize(n);
  std::uint32_t* out = scratch.stretched.data();
  const RowBlitter blitter = call.Blitter(32);
  const auto dx = static_cast<std::size_t>(cols.begin);
  AverageRows(scratch, source,
              [&](std::size_t r, std::size_t alike, const std::uint16_t* weighed,
                  const kernels::AreaColumns& columns) {
                kernels::AverageColumns(out, weighed, columns);
                blitter.Rows({call.DestinationRow(rows, r), call.db.stride,
                              reinterpret_cast<const std::uint8_t*>(out), 0, alike},
                             dx, 4 * n, 0, n);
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
  if (!BuildAreaAxes(scratch, left, top, width, height, box, std::int64_t{sx} + m.dc->origin.x,
                     std::int64_t{sy} + m.dc->origin.y, swidth, sheight, cb.width, cb.height)) {
    return TRUE;
  }
  if (!MakeDirect(db)) return FALSE;
  ++db.version;
  const AreaAxis& cols = scratch.areaCols;
  const AreaAxis& rows = scratch.areaRows;
  const std::int32_t x0 = cols.SourceBegin();
  const auto span = static_cast<std::size_t>(cols.SourceEnd() - x0);
  std::uint32_t* made = SourceRows(scratch, span);
  std::optional<kernels::IndexLookup> lookup;
  if (cb.Indexed()) {
    lookup.emplace(cb.table->data(), span,
                   span * static_cast<std::size_t>(rows.SourceEnd() - rows.SourceBegin()));
  }
  // The picture's colours, and its opacity (the mask's 0) in the top byte.
  auto source = [&](std::int32_t yy, std::uint32_t slot) -> const std::uint8_t* {
    std::uint32_t* row = made + slot * span;
    if (cb.Indexed()) {
      lookup->Row(row, cb.Row(yy) + x0, span);
    } else {
      std::memcpy(row, cb.Row(yy) + 4 * static_cast<std::size_t>(x0), 4 * span);
    }
    kernels::ExpandMonoRop(kernels::Rop::kOr,
                           {reinterpret_cast<std::uint8_t*>(row), 0, mb.Row(yy), 0, 1}, 0,
                           mb.stride, static_cast<std::size_t>(x0), span, 0xFF000000u, 0u);
    return reinterpret_cast<const std::uint8_t*>(row);
  };
  const auto dx = static_cast<std::size_t>(cols.begin);
  AverageRows(scratch, source,
              [&](std::size_t r, std::size_t alike, const std::uint16_t* weighed,
                  const kernels::AreaColumns& columns) {
                for (std::size_t k = 0; k < alike; ++k) {
                  kernels::BlendColumns(reinterpret_cast<std::uint32_t*>(db.Row(static_cast<int>(
                                            rows.begin + static_cast<std::int64_t>(r + k)))) +
                                            dx,
                                        weighed, columns);
                }
              });
  return TRUE;
}
