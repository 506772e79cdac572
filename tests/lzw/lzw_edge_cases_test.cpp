// Hand-made image data for the cases that matter, with the result worked out by hand. The fast
// decoder and the reference must both give it.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gif/lzw_mask_bits.h"
#include "tests/lzw/lzw_test_support.h"

namespace lzw_test {
namespace {

using gif::kDataEnded;
using gif::kEndCode;
using Rows = std::vector<std::vector<int>>;
using MaskRows = std::vector<std::vector<std::uint8_t>>;

gif::DecodeParams Plain(int w, int h) {
  return {w, h, false, false, 0};
}
gif::DecodeParams Masked(int w, int h, std::uint8_t ti) {
  return {w, h, false, true, ti};
}

// Whole buffers from the visible part of each row; padding and missing rows are 0.
std::vector<std::uint8_t> IndexBuffer(const gif::DecodeParams& p, const Rows& rows) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(Stride8(p.width) * p.height));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      out[r * Stride8(p.width) + c] = static_cast<std::uint8_t>(rows[r][c]);
    }
  }
  return out;
}

std::vector<std::uint8_t> MaskBuffer(const gif::DecodeParams& p, const MaskRows& rows) {
  if (!p.transparent) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(MaskStride(p.width) * p.height));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) out[r * MaskStride(p.width) + c] = rows[r][c];
  }
  return out;
}

std::vector<std::uint8_t> Data(int codeSize, const std::function<void(CodeStream&)>& codes,
                               std::vector<int> blockSizes = {255}) {
  CodeStream w(codeSize);
  codes(w);
  return ImageData(codeSize, w.bytes(), blockSizes);
}

constexpr std::ptrdiff_t kAll = -1;

struct EdgeCase {
  std::string name;
  gif::DecodeParams params;
  std::vector<std::uint8_t> file;  // image data from the code size byte, maybe followed by more
  int status;
  Rows rows;
  MaskRows mask = {};
  std::ptrdiff_t consumed = kAll;  // kAll: the whole file
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<EdgeCase> Cases() {
  std::vector<EdgeCase> cases;
  // Code size 2: clear 4, end 5, 3-bit codes at first.
  cases.push_back({"Strings",
                   Plain(4, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(0).Code(1).Code(6).End(); }),
                   kEndCode,
                   {{0, 1, 0, 1}}});
  cases.push_back(
      {"LeadingClearCodes",
       Plain(4, 1),
       Data(2, [](CodeStream& w) { w.Clear().Clear().Clear().Raw(0).Code(1).Code(6).End(); }),
       kEndCode,
       {{0, 1, 0, 1}}});
  cases.push_back({"NoLeadingClearCode",
                   Plain(4, 1),
                   Data(2, [](CodeStream& w) { w.Raw(0).Code(1).Code(6).End(); }),
                   kEndCode,
                   {{0, 1, 0, 1}}});
  // A second clear code in a row is skipped, not handed out as the pixel 4.
  cases.push_back(
      {"RepeatedClearCodeIsSkipped",
       Plain(3, 1),
       Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2).Clear().Clear().Raw(3).End(); }),
       kEndCode,
       {{1, 2, 3}}});
  cases.push_back({"KwKwK",
                   Plain(6, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(2).Code(6).Code(7).End(); }),
                   kEndCode,
                   {{2, 2, 2, 2, 2, 2}}});
  // The worked example of gif/README.md: each code from 8 on is the entry being made, one index
  // longer than the last; 14 is nine indices, its own chunk after the eight of its prefix 13.
  cases.push_back({"ChunkCrossingAtCode14",
                   Plain(46, 1),
                   Data(2,
                        [](CodeStream& w) {
                          w.Clear().Raw(1).Code(2).Code(6);
                          for (int code = 8; code <= 14; ++code) w.Code(code);
                          w.End();
                        }),
                   kEndCode,
                   {[] {
                     std::vector<int> row{1, 2, 1, 2};
                     for (int length = 3; length <= 9; ++length) {
                       row.insert(row.end(), {1, 2});
                       row.insert(row.end(), static_cast<std::size_t>(length - 2), 1);
                     }
                     return row;
                   }()}});
  // A code past next code decodes as the previous string plus its first index...
  cases.push_back({"CodeBeyondNextCode",
                   Plain(4, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(7).End(); }),
                   kEndCode,
                   {{1, 1, 1}}});
  // ...and becomes the prefix of entry 7 itself: a chain that loops ends the data.
  cases.push_back(
      {"LoopingChainEndsTheData",
       Plain(8, 1),
       Data(2,
            [](CodeStream& w) { w.Clear().Raw(1).Code(7).Code(6).Code(7).End().Bits(0x2A5, 10); },
            {1, 1, 2}),
       kDataEnded,
       {{1, 1, 1, 1, 1}}});
  // After the last pixel only the result counts. Entry 9 takes 12, an entry not yet made, as
  // its prefix; entry 12 then takes 9 and closes a loop that 9 runs into...
  const auto pending = [](int closer, int last) {
    return Data(2, [=](CodeStream& w) {
      w.Clear().Raw(1).Code(1).Code(1).Code(12).Code(1).Code(1).Code(closer).Code(1).Code(last);
      w.End();
    });
  };
  cases.push_back(
      {"LoopClosedAfterLastPixelEndsTheData", Plain(1, 1), pending(9, 9), kDataEnded, {{1}}});
  // ...unless 12 takes another prefix, or the loop is never named.
  cases.push_back({"PendingChainAfterLastPixel", Plain(1, 1), pending(10, 9), kEndCode, {{1}}});
  cases.push_back({"UnnamedLoopAfterLastPixel", Plain(1, 1), pending(9, 10), kEndCode, {{1}}});
  // The raw code after a clear is a colour index as it stands. The end code there (257) stores
  // its low byte 1 but is no match for transparent index 1.
  cases.push_back({"RawEndCodeAfterClear",
                   Masked(2, 1, 1),
                   Data(8, [](CodeStream& w) { w.Clear().Raw(257).Code(1).End(); }),
                   kEndCode,
                   {{1, 1}},
                   {{0x40}}});
  // Code 258 then has prefix 257, an entry the table never filled: its string is 0, 0, 1.
  cases.push_back({"StringOnRawCode",
                   Masked(5, 1, 1),
                   Data(8, [](CodeStream& w) { w.Clear().Raw(257).Code(1).Code(258).End(); }),
                   kEndCode,
                   {{1, 1, 0, 0, 1}},
                   {{0x48}}});
  // Below 256 the whole value and the byte agree: raw 5 (the end code of size 2) matches 5.
  cases.push_back({"RawCodeBelow256MatchesMask",
                   Masked(2, 1, 5),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(5).Code(1).End(); }),
                   kEndCode,
                   {{5, 1}},
                   {{0x80}}});
  // Width 5: stride 8, mask one byte per row padded to 4; padding bytes are no pixels.
  cases.push_back({"StrideAndMaskPadding",
                   Masked(5, 2, 0),
                   Data(2,
                        [](CodeStream& w) {
                          w.Clear().Raw(0);
                          for (int v : {1, 0, 1, 0, 1, 1, 0, 0, 1}) w.Code(v);
                          w.End();
                        }),
                   kEndCode,
                   {{0, 1, 0, 1, 0}, {1, 1, 0, 0, 1}},
                   {{0xA8}, {0x30}}});
  cases.push_back({"UnreachedPixelsAreNotMasked",
                   Masked(4, 2, 0),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(0).Code(1).Code(0).End(); }),
                   kEndCode,
                   {{0, 1, 0}},
                   {{0xA0}}});
  cases.push_back({"EndCodeBeforeLastPixel",
                   Plain(4, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2).End(); }),
                   kEndCode,
                   {{1, 2}}});
  cases.push_back({"NoEndCode",
                   Plain(4, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2); }),
                   kDataEnded,
                   {{1, 2}}});
  {
    // Surplus codes after the last pixel, the end code, junk in further sub-blocks, then the
    // next block of the file: decoding stops after the terminator.
    auto file = Data(2,
                     [](CodeStream& w) {
                       w.Clear().Raw(1).Code(2).Code(3).Code(6).End();
                       for (int i = 0; i < 30; ++i) w.Bits(0x3FF, 10);
                     },
                     {4});
    const auto size = static_cast<std::ptrdiff_t>(file.size());
    file.push_back(0x3B);
    cases.push_back({"SurplusDataAfterLastPixel", Plain(2, 1), file, kEndCode, {{1, 2}}, {}, size});
  }
  // 16 bits exactly: the last code ends on the data's last bit and is still handed out.
  cases.push_back({"CodeEndingAtEndOfData",
                   Plain(5, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2).Code(3).Code(1); }),
                   kDataEnded,
                   {{1, 2, 3, 1}}});
  {
    // 18 bits of codes in 3 bytes: the 6 bits left are no code, and the bytes after the
    // terminator are not data.
    auto file = Data(8, [](CodeStream& w) { w.Clear().Raw(65); });
    const auto size = static_cast<std::ptrdiff_t>(file.size());
    file.insert(file.end(), {0xFF, 0xFF, 0xFF});
    cases.push_back({"PartialCodeIsNotHandedOut", Plain(2, 1), file, kDataEnded, {{65}}, {}, size});
  }
  cases.push_back({"OneByteSubBlocksWithWideCodes",
                   Plain(2, 1),
                   Data(8, [](CodeStream& w) { w.Clear().Raw(200).Code(7).End(); }, {1}),
                   kEndCode,
                   {{200, 7}}});
  {
    // The file stops inside a sub-block whose length byte promises 200 bytes.
    CodeStream w(2);
    w.Clear().Raw(2).Code(1).Code(6).End();
    auto bytes = w.bytes();
    cases.push_back({"FileEndsInsideSubBlock", Plain(4, 1), {2, 200, bytes[0]}, kDataEnded, {{2}}});
    cases.push_back({"FileEndsAfterEndCode",
                     Plain(4, 1),
                     {2, 200, bytes[0], bytes[1]},
                     kEndCode,
                     {{2, 1, 2, 1}}});
    cases.push_back({"FileEndsAtLengthByte",
                     Plain(4, 1),
                     {2, 2, bytes[0], bytes[1]},
                     kEndCode,
                     {{2, 1, 2, 1}}});
  }
  cases.push_back({"FileEndsAfterCodeSize", Plain(4, 1), {2}, kDataEnded, {}});
  cases.push_back({"EmptyFile", Plain(4, 1), {}, kDataEnded, {}});
  for (int s : {12, 13, 15}) {
    cases.push_back({"CodeSize" + std::to_string(s) + "LeavesFrameBlank",
                     Masked(4, 1, 0),
                     {static_cast<std::uint8_t>(s), 3, 0x12, 0x34, 0x56, 1, 0xFF, 0},
                     kDataEnded,
                     {}});
  }
  cases.push_back({"WidthZero",
                   Plain(0, 3),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2).End(); }),
                   kDataEnded,
                   {}});
  cases.push_back({"HeightZero",
                   Masked(3, 0, 1),
                   Data(2, [](CodeStream& w) { w.Clear().Raw(1).Code(2).End(); }),
                   kDataEnded,
                   {}});
  // Code size 0: clear 1, end 2, 1-bit codes growing as the table fills.
  cases.push_back({"CodeSize0",
                   Masked(4, 1, 0),
                   Data(0, [](CodeStream& w) { w.Clear().Raw(0).Code(0).Code(3).End(); }),
                   kEndCode,
                   {{0, 0, 0, 0}},
                   {{0xF0}}});
  cases.push_back({"CodeSize1",
                   Plain(4, 1),
                   Data(1, [](CodeStream& w) { w.Clear().Raw(1).Code(0).Code(4).End(); }),
                   kEndCode,
                   {{1, 0, 1, 0}}});
  return cases;
}

class EdgeCaseTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeCaseTest, FastAndReferenceGiveTheWorkedOutResult) {
  const EdgeCase& c = GetParam();
  Result want;
  want.status = c.status;
  want.consumed = c.consumed == kAll ? static_cast<std::ptrdiff_t>(c.file.size()) : c.consumed;
  want.indices = IndexBuffer(c.params, c.rows);
  want.mask = MaskBuffer(c.params, c.mask);
  EXPECT_EQ(RunFast(c.file, 0, c.params), want);
  EXPECT_EQ(RunOracle(c.file, 0, c.params), want);
}

INSTANTIATE_TEST_SUITE_P(Lzw, EdgeCaseTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Clear and end codes where a row has room for more than any string: in rows wider than the
// longest string the table holds, and in frames without row padding, whose rows are written as
// one (up to the largest such frame, and past it).
TEST(LzwWideRows, ClearAndEndCodesMidRowMatchReference) {
  CodeStream w(8);
  w.Clear().Raw(1).Code(2).Code(258).Clear().Raw(5).Code(6).Code(258).Clear().Clear().Raw(7);
  w.Code(8).End();
  const auto file = ImageData(8, w.bytes());
  for (const auto [width, height] : {std::pair{4100, 2},
                                     {9000, 2},
                                     {65535, 2},
                                     {252, 260},
                                     {4, 16383},
                                     {256, 256},
                                     {1024, 128},
                                     {8, 8}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const gif::DecodeParams p{width, height, false, true, 5};
    EXPECT_EQ(RunFast(file, 0, p), RunOracle(file, 0, p));
  }
}

// Interlaced rows arrive in the order 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...; a pass
// whose first row lies below the frame is skipped.
TEST(LzwInterlace, RowsArriveInPassOrder) {
  const std::vector<std::vector<int>> orders = {
      {0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3}, {0, 8, 4, 2, 6, 1, 3, 5, 7}};
  for (const auto& order : orders) {
    const int h = static_cast<int>(order.size());
    SCOPED_TRACE("height " + std::to_string(h));
    // Row r of the frame holds 2 pixels of value 10 + (its place in the order), over a 2-row
    // surplus that must be dropped.
    CodeStream w(5);
    w.Clear().Raw(10).Code(10);
    for (int k = 1; k < h + 2; ++k) w.Code(10 + k).Code(10 + k);
    w.End();
    const auto file = ImageData(5, w.bytes());
    const gif::DecodeParams p{2, h, true, true, 11};
    Result want{-2, static_cast<std::ptrdiff_t>(file.size()),
                std::vector<std::uint8_t>(static_cast<std::size_t>(Stride8(2) * h)),
                std::vector<std::uint8_t>(static_cast<std::size_t>(MaskStride(2) * h))};
    for (int k = 0; k < h; ++k) {
      const auto row = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
      want.indices[row * 4] = want.indices[row * 4 + 1] = static_cast<std::uint8_t>(10 + k);
      if (k == 1) want.mask[row * 4] = 0xC0;
    }
    EXPECT_EQ(RunFast(file, 0, p), want);
    EXPECT_EQ(RunOracle(file, 0, p), want);
  }
}

// Literal codes fill the table: entry 257 + k holds pixels k-1, k. At 4096 entries the table
// freezes with 12-bit codes until a clear code brings back 9-bit codes and a fresh table.
TEST(LzwTable, FreezesAtFullUntilClear) {
  const auto value = [](int k) { return (k * 37 + k / 256) % 256; };
  CodeStream w(8);
  std::vector<int> want;
  w.Clear().Raw(value(0));
  want.push_back(value(0));
  int widthAt512 = 0;
  for (int k = 1; k <= 3838; ++k) {
    w.Code(value(k));
    want.push_back(value(k));
    if (k == 254) widthAt512 = w.width();  // next code has just reached 512
  }
  EXPECT_EQ(widthAt512, 10);
  EXPECT_EQ(w.width(), 12);
  for (int code : {4095, 300, 4095}) {
    w.Code(code);
    const int k = code - 257;
    want.push_back(value(k - 1));
    want.push_back(value(k));
  }
  w.Clear().Raw(3).Code(258).End();
  for (int v : {3, 3, 3}) want.push_back(v);

  const auto file = ImageData(8, w.bytes());
  const int width = static_cast<int>(want.size());
  const gif::DecodeParams p = Plain(width, 1);
  Result expected{-2, static_cast<std::ptrdiff_t>(file.size()), IndexBuffer(p, {want}), {}};
  EXPECT_EQ(RunFast(file, 0, p), expected);
  EXPECT_EQ(RunOracle(file, 0, p), expected);
}

// The sub-blocks are one bit stream: a real frame's data cut into any mix of block lengths
// decodes exactly as the file has it.
TEST(LzwSubBlocks, AnySplitDecodesLikeOneRun) {
  const auto file = ReadFile(CorpusFile("hippopotamus.masked-with-muybridge.gif"));
  const auto frames = EveryImage(file);
  ASSERT_EQ(frames.size(), 1u);
  const FoundImage& f = frames[0];
  ASSERT_TRUE(f.params.transparent);
  std::vector<std::uint8_t> payload;
  std::size_t at = f.dataOffset + 1;
  for (std::size_t n = file[at++]; n != 0; n = file[at++]) {
    payload.insert(payload.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  Result want = RunOracle(file, f.dataOffset, f.params);
  ASSERT_EQ(want.status, kEndCode);
  std::mt19937 rng(5);
  std::vector<int> mix(40);
  for (int& n : mix) n = 1 + static_cast<int>(rng() % 255);
  for (const std::vector<int>& sizes :
       {std::vector<int>{1}, {2}, {3}, {255}, {1, 255}, {7, 1, 254, 2}, mix}) {
    const auto data = ImageData(file[f.dataOffset], payload, sizes);
    want.consumed = static_cast<std::ptrdiff_t>(data.size());
    SCOPED_TRACE("first block " + std::to_string(sizes[0]));
    EXPECT_EQ(RunFast(data, 0, f.params), want);
    EXPECT_EQ(RunOracle(data, 0, f.params), want);
  }
}

// Buffers that cannot hold the frame are a caller's error, refused before anything is read.
TEST(LzwArguments, BuffersTooSmallAreRefused) {
  const std::vector<std::uint8_t> data = {2, 1, 0x44, 0};
  std::vector<std::uint8_t> indices(8 * 2), mask(4 * 2);
  const gif::DecodeParams p = Masked(5, 2, 0);
  struct Bad {
    int stride8;
    std::size_t indexBytes;
    int maskStride;
    std::size_t maskBytes;
  };
  for (const Bad& b : {Bad{4, 16, 4, 8}, Bad{8, 15, 4, 8}, Bad{8, 16, 0, 0}, Bad{8, 16, 4, 7}}) {
    const std::uint8_t* pos = data.data();
    EXPECT_THROW(
        gif::Decompress(pos, data.data() + data.size(), p, std::span(indices).first(b.indexBytes),
                        b.stride8, std::span(mask).first(b.maskBytes), b.maskStride),
        std::invalid_argument);
    EXPECT_EQ(pos, data.data());
  }
}

// A frame's mask set in one pass over its rows back to back gives the bits of the row-by-row
// pass: narrow and odd widths, a last row cut short, steps that reach the buffer's end, and a
// tight mask stride.
TEST(LzwMaskRun, SetsTheBitsOfEachRow) {
  std::mt19937 random(7);
  const std::pair<int, int> cases[] = {{1, 1},    {7, 3},    {8, 5},   {9, 40}, {31, 7},
                                       {32, 2},   {33, 33},  {48, 48}, {63, 5}, {64, 3},
                                       {65, 130}, {200, 17}, {5, 1}};
  for (const auto& [width, height] : cases) {
    for (const int cut : {0, 1, width / 2}) {
      const int pixels = width * height - (cut < width * height ? cut : 0);
      std::vector<std::uint8_t> run(static_cast<std::size_t>(width) * height);
      for (auto& v : run) v = static_cast<std::uint8_t>(random() % 3);
      for (const int stride : {(width + 7) / 8, (width + 31) / 32 * 4}) {
        std::vector<std::uint8_t> want(static_cast<std::size_t>(stride) * height);
        for (int y = 0; y * width < pixels; ++y) {
          gif::SetMaskBitsBaseline(run.data() + y * width, 0, std::min(width, pixels - y * width),
                                   want.data() + y * stride, 1);
        }
        std::vector<std::uint8_t> got(want.size());
        gif::SetMaskBitsOfRun(run.data(), width, pixels, got.data(), stride, 1);
        EXPECT_EQ(got, want) << width << " x " << height << ", " << pixels << " pixels, stride "
                             << stride;
      }
    }
  }
}

}  // namespace
}  // namespace lzw_test
