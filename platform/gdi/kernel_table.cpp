// The kernel table: each entry adapts one row kernel to the table's call.
#include "platform/gdi/kernel_table.h"

#include <array>
#include <cstring>
#include <vector>

namespace gdi::kernels {
namespace {

// --- blit rows, [source form][destination form] ---

void ColorRows(const RowRun& rows, const BlitArgs& a) {
  ColorRop(a.op, rows, a.dx, a.sx, a.n);
}
void MonoRows(const RowRun& rows, const BlitArgs& a) {
  MonoRop(a.op, rows, a.dx, a.sRowBytes, a.sx, a.n);
}
void ExpandMonoRows(const RowRun& rows, const BlitArgs& a) {
  ExpandMonoRop(a.op, rows, a.dx, a.sRowBytes, a.sx, a.n, a.zero, a.one);
}
void ReduceColorRows(const RowRun& rows, const BlitArgs& a) {
  ReduceColorRop(a.op, rows, a.dx, a.sx, a.n, a.match);
}
void IndexedRows(const RowRun& rows, const BlitArgs& a) {
  IndexedRop(a.op, rows, a.dx, a.sx, a.n, a.lut);
}
// Into mono (rare): each row through the table, then as a colour row.
void ReduceIndexedRows(const RowRun& rows, const BlitArgs& a) {
  thread_local std::vector<std::uint32_t> colours;
  if (colours.size() < a.n) colours.resize(a.n);
  for (std::size_t k = 0; k < rows.count; ++k) {
    Index8ToColor(colours.data(), rows.s + k * rows.sStride + a.sx, a.n, a.lut);
    ReduceColorRop(
        a.op,
        {rows.d + k * rows.dStride, 0, reinterpret_cast<const std::uint8_t*>(colours.data()), 0, 1},
        a.dx, 0, a.n, a.match);
  }
}

void FillColorRows(const RowRun& rows, const BlitArgs& a) {
  ColorFill(rows, a.dx, a.n, a.op == Rop::kWhite ? kWhitePixel : 0u);
}
void FillMonoRows(const RowRun& rows, const BlitArgs& a) {
  MonoFill(rows, a.dx, a.n, a.op == Rop::kWhite);
}

// Indexed destinations never occur: a bitmap is made plain before drawing.
constexpr std::array<std::array<BlitRowsFn, 2>, kForms> kBlitRows{{
    {MonoRows, ExpandMonoRows},        // mono source: into mono, into colour
    {ReduceColorRows, ColorRows},      // colour source
    {ReduceIndexedRows, IndexedRows},  // indexed source
}};
constexpr std::array<BlitRowsFn, 2> kFillRows{FillMonoRows, FillColorRows};

// --- DIB rows, [bit count][destination form] ---

// A 1-bit row into a mono row: its 0 bits become 1 when lut[0] is white,
// its 1 bits when lut[1] is; the bits past n are 0.
void DibMonoToMono(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs& a) {
  // Each output bit is (bit & ones) | (~bit & zeros), the same in any byte order.
  const std::uint32_t ones = a.lut[1] != 0 ? ~0u : 0u;
  const std::uint32_t zeros = a.lut[0] != 0 ? ~0u : 0u;
  const std::size_t last = (n - 1) / 32;
  for (std::size_t j = 0; j < last; ++j) {
    std::uint32_t w;
    std::memcpy(&w, s + 4 * j, 4);
    w = (w & ones) | (~w & zeros);
    std::memcpy(d + 4 * j, &w, 4);
  }
  // The last word's padding bits, first pixel in its most significant bit.
  std::uint32_t w;
  std::memcpy(&w, s + 4 * last, 4);
  w = (w & ones) | (~w & zeros);
  const auto used = static_cast<unsigned>(n - 32 * last);  // 1 .. 32
  const std::uint32_t keep = __builtin_bswap32(~0u << (32 - used));
  w &= keep;
  std::memcpy(d + 4 * last, &w, 4);
}

void DibMonoToColor(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs& a) {
  ExpandMono(reinterpret_cast<std::uint32_t*>(d), s, a.sRowBytes, 0, n, a.lut[0], a.lut[1]);
}
void Dib4ToColor(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs& a) {
  Index4ToColor(reinterpret_cast<std::uint32_t*>(d), s, n, a.lut);
}
void Dib8ToColor(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs& a) {
  Index8ToColor(reinterpret_cast<std::uint32_t*>(d), s, n, a.lut);
}
void Dib24ToColor(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs&) {
  Bgr24ToColor(reinterpret_cast<std::uint32_t*>(d), s, n);
}
void Dib32ToColor(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs&) {
  CopyClearTop(reinterpret_cast<std::uint32_t*>(d), reinterpret_cast<const std::uint32_t*>(s), n);
}

// Into mono through a colour row: the table's entries are black and white
// already; 24 and 32-bit pixels are made so one by one.
template <DibRowFn toColor, bool kDirect>
void DibToMono(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const DibArgs& a) {
  thread_local std::vector<std::uint32_t> colours;
  if (colours.size() < n) colours.resize(n);
  toColor(reinterpret_cast<std::uint8_t*>(colours.data()), s, n, a);
  if constexpr (kDirect) {
    for (std::size_t i = 0; i < n; ++i) colours[i] = ToBlackWhite(colours[i]);
  }
  ReduceColor(d, colours.data(), n, kWhitePixel);
}

struct DibEntry {
  unsigned bitCount;
  DibRowFn mono, color;
};
constexpr std::array<DibEntry, 5> kDibRows{{
    {1, DibMonoToMono, DibMonoToColor},
    {4, DibToMono<Dib4ToColor, false>, Dib4ToColor},
    {8, DibToMono<Dib8ToColor, false>, Dib8ToColor},
    {24, DibToMono<Dib24ToColor, true>, Dib24ToColor},
    {32, DibToMono<Dib32ToColor, true>, Dib32ToColor},
}};

}  // namespace

BlitRowsFn FindBlitRows(Rop op, Form src, Form dst) {
  const std::size_t to = dst == Form::kMono ? 0 : 1;
  if (op == Rop::kBlack || op == Rop::kWhite) return kFillRows[to];
  return kBlitRows[static_cast<std::size_t>(src)][to];
}

DibRowFn FindDibRow(unsigned bitCount, Form dst) {
  for (const DibEntry& e : kDibRows) {
    if (e.bitCount == bitCount) return dst == Form::kMono ? e.mono : e.color;
  }
  return nullptr;
}

IndexLookup::IndexLookup(const std::uint32_t* lut, std::size_t rowPixels, std::size_t pixels)
    : lut_(lut) {
  // Byte permutes where the processor has them and the job is large enough.
  if (rowPixels >= 64 && pixels >= kPlanesFrom && HasPermuteLookup()) {
    MakePlanes(lut, own_);
    planes_ = &own_;
  }
}

}  // namespace gdi::kernels
