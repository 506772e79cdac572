// StretchBlt: nearest-neighbour mapping of destination pixels to source
// pixels, with the stretch modes' combining of the source pixels that fall
// onto one destination pixel when a dimension shrinks.
//
// Mapping, per axis, on the unclipped rectangles in device coordinates:
// destination pixel D0 + i (0 <= i < dExt) takes source pixels
//   [S0 + floor(i * sExt / dExt), S0 + floor((i + 1) * sExt / dExt))
// when the axis shrinks (sExt > dExt) in BLACKONWHITE (combined with AND) or
// WHITEONBLACK (OR) mode, and the single pixel S0 + floor(i * sExt / dExt)
// otherwise (growing, or COLORONCOLOR). Clipping never changes this mapping.
// The spans are then cut to the source bitmap: source pixels outside it are
// not read, and a destination pixel none of whose source pixels lies inside
// the source bitmap is left untouched (as BitBlt leaves it).
//
// The pixels are combined in the source's format (colour values ANDed bit by
// bit, mono bits ANDed), then converted to the destination's format and
// applied with the raster operation exactly as BitBlt does.
#include <optional>
#include <vector>

#include "platform/gdi/blit_setup.h"
#include "platform/gdi/column_map.h"

namespace gdi::detail {
namespace {

// The parameters an axis map is built from.
struct AxisKey {
  std::int64_t d0 = 0, dExt = 0, lo = 0, hi = 0, s0 = 0, sExt = 0, sSize = 0;
  bool combine = false;
  friend bool operator==(const AxisKey&, const AxisKey&) = default;
};

// The precomputed mapping of one axis for the drawn destination range.
struct AxisMap {
  std::optional<AxisKey> key;       // what it was built from
  std::int64_t begin = 0;           // device coordinate of the first drawn pixel
  std::vector<std::int32_t> first;  // per drawn pixel: first source pixel
  std::vector<std::int32_t> last;   // one past the last source pixel
  bool single = true;               // every span is one pixel
  std::size_t Size() const { return first.size(); }
};

// Destination pixels [lo, hi) of the axis that starts at d0 with extent dExt,
// from the source axis starting at s0 with extent sExt in a bitmap of sSize.
// Kept as it is when built from the same parameters last time.
void BuildAxis(AxisMap& map, std::int64_t d0, std::int64_t dExt, std::int64_t lo, std::int64_t hi,
               std::int64_t s0, std::int64_t sExt, std::int64_t sSize, bool combine) {
  const AxisKey key{d0, dExt, lo, hi, s0, sExt, sSize, combine};
  if (map.key == key) return;
  map.key = key;
  const bool spans = combine && sExt > dExt;
  map.single = !spans;
  map.begin = lo;
  map.first.clear();
  map.last.clear();
  // q = floor(i * sExt / dExt) stepped by whole and remainder parts: one
  // division per axis instead of two per pixel.
  const std::int64_t i0 = lo - d0;  // >= 0: the drawn range lies inside the rectangle
  const std::int64_t whole = sExt / dExt, part = sExt % dExt;
  std::int64_t q = i0 * sExt / dExt, r = i0 * sExt % dExt;
  for (std::int64_t c = lo; c < hi; ++c) {
    std::int64_t a = s0 + q;
    q += whole;
    r += part;
    if (r >= dExt) {
      r -= dExt;
      ++q;
    }
    std::int64_t b = spans ? s0 + q : a + 1;
    a = a < 0 ? 0 : a;
    b = b > sSize ? sSize : b;
    if (a >= b) {
      // Spans move monotonically: empty ones lie only before or after the
      // drawn pixels.
      if (map.first.empty()) {
        map.begin = c + 1;
        continue;
      }
      break;
    }
    map.first.push_back(static_cast<std::int32_t>(a));
    map.last.push_back(static_cast<std::int32_t>(b));
  }
}

// Working memory of StretchBlt kept between calls (a paint stretches the
// same sizes every frame).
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
};

StretchScratch& Scratch() {
  thread_local StretchScratch scratch;
  return scratch;
}

kernels::Rop CombineFor(int mode) {
  switch (mode) {
    case WHITEONBLACK:
      return kernels::Rop::kOr;
    case COLORONCOLOR:
      return kernels::Rop::kCopy;
    default:
      return kernels::Rop::kAnd;  // BLACKONWHITE
  }
}

}  // namespace
}  // namespace gdi::detail

using namespace gdi::detail;
namespace kernels = gdi::kernels;

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  const auto op = RopFromCode(rop);
  if (!op) return FALSE;
  Target target = ResolveTarget(dst);
  if (target.dc == nullptr) return FALSE;
  // Mirroring (negative extents) is not supported.
  if (width < 0 || height < 0) return FALSE;
  const std::int64_t left = std::int64_t{x} + target.dc->origin.x;
  const std::int64_t top = std::int64_t{y} + target.dc->origin.y;
  const Box box = Intersect({left, top, left + width, top + height}, DeviceClip(*target.dc));
  if (!RopNeedsSource(*op)) {
    FillBox(*op, *target.bitmap, box);
    return TRUE;
  }
  Target source = ResolveTarget(src);
  if (source.dc == nullptr || swidth < 0 || sheight < 0) return FALSE;
  if (width == 0 || height == 0) return TRUE;
  if (swidth == 0 || sheight == 0) return FALSE;  // no source pixel to map
  if (width == swidth && height == sheight) {
    return BitBlt(dst, x, y, width, height, src, sx, sy, rop);
  }
  if (box.Empty() || target.bitmap->stock) return TRUE;

  const Bitmap& sb = *source.bitmap;
  Bitmap& db = *target.bitmap;
  // Before the source's format is read: they may be one bitmap.
  if (!MakeDirect(db)) return FALSE;
  ++db.version;
  const kernels::Rop combine = CombineFor(target.dc->stretchMode);
  const bool combining = combine != kernels::Rop::kCopy;
  StretchScratch& scratch = Scratch();
  AxisMap& cols = scratch.cols;
  AxisMap& rows = scratch.rows;
  BuildAxis(cols, left, width, box.left, box.right, std::int64_t{sx} + source.dc->origin.x, swidth,
            sb.width, combining);
  BuildAxis(rows, top, height, box.top, box.bottom, std::int64_t{sy} + source.dc->origin.y, sheight,
            sb.height, combining);
  if (cols.Size() == 0 || rows.Size() == 0) return TRUE;

  const std::size_t n = cols.Size();
  const auto dx = static_cast<std::size_t>(cols.begin);
  const std::int64_t srcTop = rows.first.front();
  const std::int64_t srcBottom = rows.last.back();
  // A stretch within one bitmap reads from a copy of the source rows.
  std::optional<RowsCopy> copy;
  if (&sb == &db) copy.emplace(sb, srcTop, srcBottom);
  const auto firstX = static_cast<std::size_t>(cols.first.front());
  const auto lastX = static_cast<std::size_t>(cols.last.back());
  if (sb.Indexed() && rows.single && cols.single) {
    // One source pixel a destination pixel (growing, or COLORONCOLOR): each
    // looked up as it is sampled, nothing else read.
    if (scratch.stretched.size() < n) scratch.stretched.resize(n);
    std::uint32_t* out = scratch.stretched.data();
    const std::uint32_t* lut = sb.table->data();
    const std::int32_t* at = cols.first.data();
    RowBlitter blitter(*op, db.bitsPerPixel, 32, PixelFromColorRef(target.dc->textColor),
                       PixelFromColorRef(target.dc->bkColor),
                       PixelFromColorRef(source.dc->bkColor));
    for (std::size_t r = 0; r < rows.Size();) {
      const std::int32_t ya = rows.first[r];
      std::size_t same = r + 1;
      while (same < rows.Size() && rows.first[same] == ya) ++same;
      const std::uint8_t* row = sb.Row(ya);
      for (std::size_t i = 0; i < n; ++i) out[i] = lut[row[at[i]]];
      std::uint8_t* dRow = db.Row(static_cast<int>(rows.begin + static_cast<std::int64_t>(r)));
      blitter.Rows({dRow, db.stride, reinterpret_cast<const std::uint8_t*>(out), 0, same - r}, dx,
                   4 * n, 0, n);
      r = same;
    }
    return TRUE;
  }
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
    for (std::int64_t yy = srcTop; yy < srcBottom; ++yy) {
      const std::int32_t at = slot[yy - srcTop];
      if (at < 0) continue;
      kernels::Index8ToColor(scratch.looked.data() + rowPixels * at + firstX,
                             sb.Row(static_cast<int>(yy)) + firstX, lastX - firstX,
                             sb.table->data());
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
  RowBlitter blitter(*op, db.bitsPerPixel, colour ? 32 : 1, PixelFromColorRef(target.dc->textColor),
                     PixelFromColorRef(target.dc->bkColor), PixelFromColorRef(source.dc->bkColor));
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
    std::uint8_t* dRow = db.Row(static_cast<int>(rows.begin + static_cast<std::int64_t>(r)));
    blitter.Rows({dRow, db.stride, stretchedRow, 0, same - r}, dx, stretchedBytes, 0, n);
    r = same;
  }
  return TRUE;
}
