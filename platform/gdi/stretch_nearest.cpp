// The nearest-neighbour strategies of StretchBlt: a span of source pixels
// (or the one pixel) a destination pixel, combined in the source's format.
#include <optional>

#include "platform/gdi/kernel_table.h"
#include "platform/gdi/stretch_call.h"

namespace gdi::detail {

namespace kernels = gdi::kernels;

void StretchSampledIndices(const StretchCall& call, StretchScratch& scratch) {
  const AxisMap& cols = scratch.cols;
  const AxisMap& rows = scratch.rows;
  const std::size_t n = cols.Size();
  const auto dx = static_cast<std::size_t>(cols.begin);
  if (scratch.stretched.size() < n) scratch.stretched.resize(n);
  std::uint32_t* out = scratch.stretched.data();
  const std::uint32_t* lut = call.sb.table->data();
  const RowBlitter blitter = call.Blitter(32);
  for (std::size_t r = 0; r < rows.Size();) {
    // Growing, consecutive destination rows take the same source row.
    const std::int32_t ya = rows.first[r];
    std::size_t same = r + 1;
    while (same < rows.Size() && rows.first[same] == ya) ++same;
    kernels::SampleIndices(out, call.sb.Row(ya), cols.first.data(), n, lut);
    blitter.Rows({call.DestinationRow(rows, r), call.db.stride,
                  reinterpret_cast<const std::uint8_t*>(out), 0, same - r},
                 dx, 4 * n, 0, n);
    r = same;
  }
}

void StretchCombined(const StretchCall& call, StretchScratch& scratch, kernels::Rop combine) {
  const AxisMap& cols = scratch.cols;
  const AxisMap& rows = scratch.rows;
  const Bitmap& sb = call.sb;
  const std::size_t n = cols.Size();
  const auto dx = static_cast<std::size_t>(cols.begin);
  const std::int64_t srcTop = rows.first.front();
  const std::int64_t srcBottom = rows.last.back();
  // A stretch within one bitmap reads from a copy of the source rows.
  std::optional<RowsCopy> copy;
  if (&sb == &call.db) copy.emplace(sb, srcTop, srcBottom);
  const auto firstX = static_cast<std::size_t>(cols.first.front());
  const auto lastX = static_cast<std::size_t>(cols.last.back());
  // An indexed source: only the rows the map reads, and their columns that
  // it reads, through the table once each (rows of the source's width, so
  // the map's columns apply as they are).
  const auto rowPixels = static_cast<std::size_t>(sb.width);
  if (sb.Indexed()) {
    auto& slot = scratch.lookedSlot;
    slot.assign(static_cast<std::size_t>(srcBottom - srcTop), -1);
    std::int32_t used = 0;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
      for (std::int32_t k = rows.first[r]; k < rows.last[r]; ++k) {
        if (slot[k - srcTop] < 0) slot[k - srcTop] = used++;
      }
    }
    if (scratch.looked.size() < rowPixels * used) scratch.looked.resize(rowPixels * used);
    const kernels::IndexLookup lookup(sb.table->data(), lastX - firstX,
                                      (lastX - firstX) * static_cast<std::size_t>(used));
    for (std::int64_t yy = srcTop; yy < srcBottom; ++yy) {
      const std::int32_t at = slot[yy - srcTop];
      if (at < 0) continue;
      lookup.Row(scratch.looked.data() + rowPixels * at + firstX,
                 sb.Row(static_cast<int>(yy)) + firstX, lastX - firstX);
    }
  }
  auto sourceRow = [&](std::int64_t yy) -> const std::uint8_t* {
    if (sb.Indexed()) {
      return reinterpret_cast<const std::uint8_t*>(scratch.looked.data() +
                                                   rowPixels * scratch.lookedSlot[yy - srcTop]);
    }
    return copy ? copy->Row(yy) : sb.Row(static_cast<int>(yy));
  };

  // Bytes of a source row that the column map reads; mono in whole words.
  const bool colour = sb.Format() == 32;
  const std::size_t lo = colour ? firstX * 4 : firstX / 32 * 4;
  const std::size_t hi = colour ? lastX * 4 : kernels::MonoBytes(lastX);
  const std::size_t rowBytes = colour ? rowPixels * 4 : sb.stride;
  if (!rows.single && scratch.combined.size() < rowBytes) scratch.combined.resize(rowBytes);
  // The stretched row, in the source's format, from pixel 0.
  const std::size_t stretchedBytes = colour ? n * 4 : kernels::MonoBytes(n);
  if (scratch.stretched.size() < stretchedBytes / 4) scratch.stretched.resize(stretchedBytes / 4);
  std::uint32_t* stretched = scratch.stretched.data();
  auto* stretchedRow = reinterpret_cast<std::uint8_t*>(stretched);
  // One map per source format: a paint stretches a mono mask and a colour
  // image the same way, one after the other.
  kernels::ColumnMap& columns = colour ? scratch.colorColumns : scratch.monoColumns;
  columns.Prepare(combine, cols.single, cols.first.data(), cols.last.data(), n, colour, rowBytes);

  // The stretched row is in the source's format, or colour for an indexed one.
  const RowBlitter blitter = call.Blitter(colour ? 32 : 1);
  for (std::size_t r = 0; r < rows.Size();) {
    const std::int32_t ya = rows.first[r], yb = rows.last[r];
    // Growing, consecutive destination rows take the same source row: one
    // stretched row for all of them.
    std::size_t same = r + 1;
    while (same < rows.Size() && rows.first[same] == ya && rows.last[same] == yb) ++same;
    const std::uint8_t* row = sourceRow(ya);
    if (yb - ya > 1) {
      scratch.sources.clear();
      for (std::int32_t k = ya; k < yb; ++k) scratch.sources.push_back(sourceRow(k) + lo);
      kernels::CombineRows(combine, scratch.combined.data() + lo, scratch.sources.data(),
                           scratch.sources.size(), hi - lo);
      row = scratch.combined.data();
    }
    if (colour) {
      columns.ColorRow(stretched, reinterpret_cast<const std::uint32_t*>(row));
    } else {
      columns.MonoRow(stretchedRow, row);
    }
    blitter.Rows({call.DestinationRow(rows, r), call.db.stride, stretchedRow, 0, same - r}, dx,
                 stretchedBytes, 0, n);
    r = same;
  }
}

}  // namespace gdi::detail
