// Internal: a StretchBlt call as its strategies take it, resolved and
// clipped, and the working memory they keep between calls (a paint
// stretches the same sizes every frame).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/blit_setup.h"
#include "platform/gdi/column_map.h"
#include "platform/gdi/stretch_axis.h"

namespace gdi::detail {

struct StretchCall {
  kernels::Rop op;
  const Dc& dc;
  const Dc& sdc;
  Bitmap& db;
  const Bitmap& sb;
  // The unclipped rectangles in device coordinates.
  std::int64_t left, top, width, height;
  std::int64_t sLeft, sTop, sWidth, sHeight;
  Box box;  // what is drawn: the destination rectangle clipped

  // Destination pixels in the format of the stretched rows (colour or
  // mono) with the call's raster operation and conversions, as BitBlt.
  RowBlitter Blitter(int rowBpp) const {
    return RowBlitter(op, db.bitsPerPixel, rowBpp, PixelFromColorRef(dc.textColor),
                      PixelFromColorRef(dc.bkColor), PixelFromColorRef(sdc.bkColor));
  }
  // Destination row of drawn row r of the map.
  template <class Axis>
  std::uint8_t* DestinationRow(const Axis& rows, std::size_t r) const {
    return db.Row(static_cast<int>(rows.begin + static_cast<std::int64_t>(r)));
  }
};

struct StretchScratch {
  AxisMap cols;
  AxisMap rows;
  kernels::ColumnMap monoColumns;
  kernels::ColumnMap colorColumns;
  std::vector<const std::uint8_t*> sources;
  std::vector<std::uint8_t> combined;
  std::vector<std::uint32_t> stretched;
  std::vector<std::uint32_t> looked;     // an indexed source's rows through its table
  std::vector<std::int32_t> lookedSlot;  // per source row from the top read: its row there
  // Area averaging.
  AreaAxis areaCols;
  AreaAxis areaRows;
  std::vector<std::uint32_t> areaSources;  // source rows made colour (and opacity)
  std::vector<std::int32_t> areaHeld;      // per row there: the source row it holds
  std::vector<std::uint16_t> weighed;      // a destination row's source rows weighed
};
StretchScratch& Scratch();

// Both axes' maps of the call, spans where an axis shrinks and `spans`.
// False when no destination pixel takes a source pixel.
bool BuildAxes(const StretchCall& call, StretchScratch& scratch, bool spans);

// The strategies. Each draws the call's box; the destination is plain and
// its version moved on.
// One source pixel a destination pixel from an indexed source: each looked
// up as it is sampled, nothing else read.
void StretchSampledIndices(const StretchCall& call, StretchScratch& scratch);
// HALFTONE between colour bitmaps where either axis shrinks: the mean of
// each destination pixel's source area, both axes weighed (stretch_axis.h),
// converted as above.
void StretchAveraged(const StretchCall& call, StretchScratch& scratch);
// The source pixels of each destination pixel combined in the source's
// format by the mode's combiner (AND, OR, or the first), then converted.
void StretchCombined(const StretchCall& call, StretchScratch& scratch, kernels::Rop combine);

}  // namespace gdi::detail
