// The bytes EncodeGIF writes, item by item, for small inputs whose every
// byte is known.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/writer/writer_fixture.h"

namespace writer_test {
namespace {

// Colours are 0x00RRGGBB, as the frame pixels are; ToTColor converts them where a TColor is
// needed.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// One row of the table test: `frames` fills the writer's input and `want` spells out the expected
// stream. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct TLayoutCase {
  std::string name;
  bool onePalette = false;
  std::uint16_t loopCount = 0;
  std::function<void(TFrameList&)> frames;
  std::function<void(TStreamBuilder&)> want;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// raw bytes.
void PrintTo(const TLayoutCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<TLayoutCase> LayoutCases() {
  return {
      {"NoFramesLocalMode", false, 0, [](TFrameList&) {},
       [](TStreamBuilder& b) { b.Header().Screen(0, 0, 0x00).End(); }},
      {"NoFramesOnePalette", true, 0, [](TFrameList&) {},
       [](TStreamBuilder& b) { b.Header().Screen(0, 0, 0x80).Table({}, 2).End(); }},
      // One frame: global table, a control extension, no looping extension.
      {"OneFrame", false, 7, [](TFrameList& l) { l.Add(1, 1, {kRed}).Delay = 120; },
       [](TStreamBuilder& b) {
         // The delay of 120 is written as 12. Packed byte 0x80 means a global table with size bits
         // 0, which is two entries, so the single colour is padded to 2. The loop count of 7
         // leaves no trace with one frame.
         b.Header().Screen(1, 1, 0x80).Table({kRed}, 2).Control(0x00, 12, 0);
         // Minimum code size 2, a sub-block of two bytes, then the terminator. Read from the low
         // bit in 3-bit codes, 0x44 0x01 is 4 (clear), 0 (the red pixel) and 5 (end).
         b.Descriptor(0, 0, 1, 1, 0x00).Raw({0x02, 0x02, 0x44, 0x01, 0x00}).End();
       }},
      {"OneFrameOnePalette", true, 0, [](TFrameList& l) { l.Add(1, 1, {kRed}); },
       [](TStreamBuilder& b) {
         b.Header().Screen(1, 1, 0x80).Table({kRed}, 2).Control(0x00, 0, 0);
         b.Descriptor(0, 0, 1, 1, 0x00).Raw({0x02, 0x02, 0x44, 0x01, 0x00}).End();
       }},
      // Four colours top to bottom; interlaced rows go 0, 2, 1, 3.
      {"OneFrameInterlaced", false, 0,
       [](TFrameList& l) {
         l.Add(1, 4, {kRed, kGreen, kBlue, kWhite}).Interlaced = true;
       },
       [](TStreamBuilder& b) {
         // Colours are numbered in the order the stored rows meet them, so blue from row 2 comes
         // before green from row 1 and the indices run 0 to 3. Size bits 1 in 0x81 give four
         // entries.
         b.Header().Screen(1, 4, 0x81).Table({kRed, kBlue, kGreen, kWhite}, 4);
         b.Control(0x00, 0, 0).Descriptor(0, 0, 1, 4, 0x40).Data({0, 1, 2, 3}, 4).End();
       }},
      // Two frames with local tables: screen packed 0, the looping extension.
      {"TwoFramesLocalTables", false, 3,
       [](TFrameList& l) {
         l.Add(2, 1, {kRed, kGreen});
         l.Add(2, 2, {kBlue, kBlue, kWhite, kRed}).Interlaced = true;
       },
       [](TStreamBuilder& b) {
         // The screen takes the largest extent in each direction: both frames are 2 wide, and the
         // second is 2 high.
         b.Header().Screen(2, 2, 0x00).Loop(3);
         b.Control(0x00, 0, 0).Descriptor(0, 0, 2, 1, 0x80).Table({kRed, kGreen}, 2);
         b.Data({0, 1}, 2);
         // 0xC1 is a local table (0x80), interlaced (0x40), with size bits 1 for four entries, so
         // three colours leave one entry as padding. Numbering starts again with each local table:
         // red is 0 in frame 1 but 2 here. Two interlaced rows keep their order.
         b.Control(0x00, 0, 0).Descriptor(0, 0, 2, 2, 0xC1).Table({kBlue, kWhite, kRed}, 4);
         b.Data({0, 0, 1, 2}, 3).End();
       }},
      // One palette: frame 2 appends its new colours; every frame is encoded
      // with the code size of the final count.
      {"TwoFramesOnePalette", true, 0,
       [](TFrameList& l) {
         l.Add(2, 1, {kRed, kGreen});
         l.Add(2, 2, {kGreen, kBlue, kWhite, kRed});
       },
       [](TStreamBuilder& b) {
         // Frame 1 gives red 0 and green 1, then frame 2 adds blue 2 and white 3. Frame 2's pixels
         // green, blue, white, red therefore become 1, 2, 3, 0.
         b.Header().Screen(2, 2, 0x81).Table({kRed, kGreen, kBlue, kWhite}, 4).Loop(0);
         b.Control(0x00, 0, 0).Descriptor(0, 0, 2, 1, 0x00).Data({0, 1}, 4);
         b.Control(0x00, 0, 0).Descriptor(0, 0, 2, 2, 0x00).Data({1, 2, 3, 0}, 4).End();
       }},
      // Delays in hundredths, truncated toward zero; disposal bits 2..4.
      {"DelaysAndDisposal", false, 0,
       [](TFrameList& l) {
         // Each pair is a delay in milliseconds and a disposal; the pairs expected below are in
         // the same order.
         const std::array<std::pair<int, int>, 6> fields{
             {{1234, 0}, {5, 1}, {10, 2}, {-15, 3}, {655350, 7}, {0, 4}}};
         for (auto [delay, disposal] : fields) {
           TGIFEncodeFrame& f = l.Add(1, 1, {kRed});
           f.Delay = delay;
           f.Disposal = static_cast<std::uint8_t>(disposal);
         }
       },
       [](TStreamBuilder& b) {
         b.Header().Screen(1, 1, 0x00).Loop(0);
         // 1234 / 10 gives 123 and 5 / 10 gives 0. -15 / 10 gives -1, whose low 16 bits are
         // 0xFFFF, the same value that 655350 reaches as 65535. Disposals 1 to 3 are shifted left
         // by two, so 3 becomes 0x0C, while 7 and 4 are written as 0.
         const std::array<std::pair<std::uint16_t, std::uint8_t>, 6> want{
             {{123, 0x00}, {0, 0x04}, {1, 0x08}, {0xFFFF, 0x0C}, {65535, 0x00}, {0, 0x00}}};
         for (auto [delay, packed] : want) {
           b.Control(packed, delay, 0).Descriptor(0, 0, 1, 1, 0x80).Table({kRed}, 2);
           b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
         }
         b.End();
       }},
      // Transparency is marked only when a pixel has the colour; its top
      // byte is ignored.
      {"Transparency", false, 0,
       [](TFrameList& l) {
         // Three frames with the same pixels: a transparent colour that no pixel has, one that
         // matches despite its set top byte, and a matching colour with Transparent left false.
         TGIFEncodeFrame& absent = l.Add(2, 1, {kRed, kGreen});
         absent.Transparent = true;
         absent.TransparentColor = ToTColor(kBlue);
         TGIFEncodeFrame& present = l.Add(2, 1, {kRed, kGreen});
         present.Transparent = true;
         present.TransparentColor = ToTColor(kGreen) | 0xFF000000;
         TGIFEncodeFrame& unmarked = l.Add(2, 1, {kRed, kGreen});
         unmarked.TransparentColor = ToTColor(kGreen);
       },
       [](TStreamBuilder& b) {
         b.Header().Screen(2, 1, 0x00).Loop(0);
         // Green is index 1, so one value serves as both the transparency flag and the index: 1
         // and 1 for the middle frame, 0 and 0 for the others.
         for (std::uint8_t packed : {0x00, 0x01, 0x00}) {
           b.Control(packed, 0, packed);
           b.Descriptor(0, 0, 2, 1, 0x80).Table({kRed, kGreen}, 2).Data({0, 1}, 2);
         }
         b.End();
       }},
      // Positions are written as their low 16 bits; the screen comes from
      // the signed sums.
      {"NegativeLeft", false, 0,
       [](TFrameList& l) {
         TGIFEncodeFrame& f = l.Add(3, 1, {kRed, kRed, kRed});
         f.Left = -1;
         f.Top = 2;
       },
       [](TStreamBuilder& b) {
         // The right edge is -1 + 3 = 2 and the bottom is 2 + 1 = 3, which gives a 2x3 screen. The
         // descriptor still carries the full width of 3 and a left of 0xFFFF.
         b.Header().Screen(2, 3, 0x80).Table({kRed}, 2).Control(0x00, 0, 0);
         b.Descriptor(0xFFFF, 2, 3, 1, 0x00).Data({0, 0, 0}, 1).End();
       }},
      {"ScreenFromTheFurthestFrame", false, 0,
       [](TFrameList& l) {
         l.Add(1, 1, {kRed}).Left = 5;
         l.Add(1, 1, {kRed}).Top = 4;
         l.Add(1, 1, {kRed}).Left = -9;
       },
       [](TStreamBuilder& b) {
         // The right edges are 6, 1 and -8 and the bottoms 1, 5 and 1, so width and height come
         // from different frames. The left of -9 is written as 0xFFF7.
         b.Header().Screen(6, 5, 0x00).Loop(0);
         for (auto [left, top] : {std::pair{5, 0}, std::pair{0, 4}, std::pair{0xFFF7, 0}}) {
           b.Control(0x00, 0, 0).Descriptor(left, top, 1, 1, 0x80).Table({kRed}, 2);
           b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
         }
         b.End();
       }},
      // A comment extension before its frame, in sub-blocks of 255.
      {"Comments", false, 0,
       [](TFrameList& l) {
         l.Add(1, 1, {kRed}).Comment = std::string(255, 'a');
         l.Add(1, 1, {kRed}).Comment = std::string(300, 'b');
         l.Add(1, 1, {kRed}).Comment = "";
       },
       [](TStreamBuilder& b) {
         b.Header().Screen(1, 1, 0x00).Loop(0);
         // Extension introducer, comment label and the length of the first sub-block. A comment of
         // exactly 255 bytes fills one block, and the terminator follows directly.
         b.Raw({0x21, 0xFE, 255});
         for (int i = 0; i < 255; ++i) b.Raw({'a'});
         b.Raw({0x00});
         b.Control(0x00, 0, 0).Descriptor(0, 0, 1, 1, 0x80).Table({kRed}, 2);
         b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
         b.Raw({0x21, 0xFE, 255});
         for (int i = 0; i < 255; ++i) b.Raw({'b'});
         // The 300 bytes are split into 255 and a last block of 45.
         b.Raw({45});
         for (int i = 0; i < 45; ++i) b.Raw({'b'});
         b.Raw({0x00});
         b.Control(0x00, 0, 0).Descriptor(0, 0, 1, 1, 0x80).Table({kRed}, 2);
         b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
         // The third frame starts straight with its control extension.
         b.Control(0x00, 0, 0).Descriptor(0, 0, 1, 1, 0x80).Table({kRed}, 2);
         b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
         b.End();
       }},
  };
}

class StreamLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(StreamLayout, WritesTheExpectedBytes) {
  const TLayoutCase& c = GetParam();
  TWriterApp w;
  TFrameList list;
  c.frames(list);
  TGIFEncodeInfo info = list.Info(c.onePalette, c.loopCount);
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  EXPECT_EQ(w.gif->FStatus, 0);
  // EncodeGIF can change the caller's OnePalette; with this few colours it has to come back as it
  // was passed.
  EXPECT_EQ(info.OnePalette, c.onePalette);
  // Writing leaves the stream positioned at its end.
  EXPECT_EQ(w.gif->FStream->Position(), w.gif->FStream->Size());
  TStreamBuilder want;
  c.want(want);
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");
}

// Every case runs as a test of its own, so a failure names the layout that broke.
INSTANTIATE_TEST_SUITE_P(Writer, StreamLayout, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return info.param.name; });

// A stream is written afresh: nothing of what the stream held before stays.
TEST(StreamLayout, ReplacesWhatTheStreamHeld) {
  TWriterApp w;
  // The junk is far longer than the 14 bytes expected (header 6, screen 7, trailer 1), so a
  // leftover tail would show as well as a leftover start.
  const std::vector<std::uint8_t> junk(1000, 0xAB);
  w.gif->FStream->Write(junk.data(), junk.size());
  TFrameList list;
  TGIFEncodeInfo info = list.Info(false);
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  TStreamBuilder want;
  want.Header().Screen(0, 0, 0x00).End();
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");
}

// The picture of 256 colours whose last is the transparent one: index 255
// is a real transparent index.
TEST(StreamLayout, TransparentColourAtIndex255StaysTransparent) {
  TWriterApp w;
  std::vector<std::uint32_t> colors(256);
  // 256 distinct greys, one for each of the 16x16 pixels. Each is first met in order, so every
  // pixel's index equals its position.
  for (std::uint32_t i = 0; i < 256; ++i) colors[i] = i * 0x010101u;
  TFrameList list;
  TGIFEncodeFrame& f = list.Add(16, 16, colors);
  f.Transparent = true;
  f.TransparentColor = ToTColor(colors[255]);
  TGIFEncodeInfo info = list.Info(false);
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  std::vector<std::uint8_t> indices(256);
  for (int i = 0; i < 256; ++i) indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  TStreamBuilder want;
  // Size bits 7 in 0x87 give 2^8 = 256 entries, so the table is full without padding. The control
  // extension has its transparency flag set and names index 255.
  want.Header().Screen(16, 16, 0x87).Table(colors, 256).Control(0x01, 0, 255);
  want.Descriptor(0, 0, 16, 16, 0x00).Data(indices, 256).End();
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");
}

}  // namespace
}  // namespace writer_test
