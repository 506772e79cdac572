// What EncodeGIF leaves behind when a frame cannot be written: its result,
// FStatus, the bytes in FStream, and every working buffer freed.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/memory_budget.h"
#include "platform/vcl/sysutils.h"
#include "tests/writer/writer_fixture.h"

namespace writer_test {
namespace {

constexpr std::uint32_t kRed = 0xFF0000;

enum class TKind {
  kGood,        // 1 x 1 of kRed
  kUnreadable,  // no pixels: a bitmap of width 0
  kTooMany,     // 257 colours
};

void AddFrame(TFrameList& list, TKind kind) {
  switch (kind) {
    case TKind::kGood:
      list.Add(1, 1, {kRed});
      break;
    case TKind::kUnreadable:
      list.Add(0, 1, {});
      break;
    case TKind::kTooMany: {
      std::vector<std::uint32_t> colors(257);
      for (std::uint32_t i = 0; i < 257; ++i) colors[i] = i;
      list.Add(257, 1, colors);
      break;
    }
  }
}

// A good frame as the local-table mode writes it.
void GoodFrame(TStreamBuilder& b) {
  b.Control(0x00, 0, 0).Descriptor(0, 0, 1, 1, 0x80).Table({kRed}, 2);
  b.Raw({0x02, 0x02, 0x44, 0x01, 0x00});
}

struct TFailureCase {
  std::string name;
  std::vector<TKind> frames;
  bool onePalette = false;
  std::uint8_t status = 0;
  bool onePaletteAfter = false;
  // What the stream holds after the header; nothing for most.
  std::function<void(TStreamBuilder&)> after;
};

std::vector<TFailureCase> FailureCases() {
  using enum TKind;
  return {
      {"OnlyFrameUnreadable", {kUnreadable}, false, 5, false, nullptr},
      {"OnlyFrameTooManyColours", {kTooMany}, true, 3, true, nullptr},
      {"FirstFrameUnreadableLocal", {kUnreadable, kGood}, false, 5, false, nullptr},
      {"FirstFrameTooManyColoursOnePalette", {kTooMany, kGood}, true, 3, true, nullptr},
      {"FirstFrameTooManyColoursLocal", {kTooMany, kGood}, false, 3, false, nullptr},
      {"LaterFrameUnreadableOnePalette", {kGood, kGood, kUnreadable}, true, 5, true, nullptr},
      {"LaterFrameUnreadableLocal",
       {kGood, kGood, kUnreadable, kGood},
       false,
       5,
       false,
       [](TStreamBuilder& b) {
         b.Screen(1, 1, 0x00).Loop(0);
         GoodFrame(b);
         GoodFrame(b);
       }},
      {"LaterFrameTooManyColoursLocal",
       {kGood, kTooMany, kGood},
       false,
       3,
       false,
       [](TStreamBuilder& b) {
         b.Screen(257, 1, 0x00).Loop(0);
         GoodFrame(b);
       }},
      // Frame 2's 257th colour falls back to local tables; in the second pass
      // frame 2 alone still has too many.
      {"FallBackThenTooManyColours",
       {kGood, kTooMany, kUnreadable},
       true,
       3,
       false,
       [](TStreamBuilder& b) {
         b.Screen(257, 1, 0x00).Loop(0);
         GoodFrame(b);
       }},
  };
}

void PrintTo(const TFailureCase& c, std::ostream* os) {
  *os << c.name;
}

struct TCounts {
  gdi::ObjectCounts objects;
  std::size_t memory;
  friend bool operator==(const TCounts&, const TCounts&) = default;
};
TCounts Now() {
  return {gdi::LiveObjects(), gdi::LiveMemory()};
}

class WriterFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(WriterFailure, StopsWithTheStatusAndThePartialStream) {
  const TFailureCase& c = GetParam();
  TWriterApp w;
  TFrameList list;
  for (TKind kind : c.frames) AddFrame(list, kind);
  TGIFEncodeInfo info = list.Info(c.onePalette);
  const TCounts before = Now();

  EXPECT_FALSE(w.gif->EncodeGIF(info));
  EXPECT_EQ(w.gif->FStatus, c.status);
  EXPECT_EQ(info.OnePalette, c.onePaletteAfter);
  TStreamBuilder want;
  want.Header();
  if (c.after) c.after(want);
  EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "");

  w.gif->FStream->Clear();
  EXPECT_EQ(Now(), before);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto& info) { return info.param.name; });

// The arrays hold 256 frames: other counts are refused before any frame is
// looked at (the frame pointers here are all null).
TEST(WriterFailure, FrameCountOutsideTheTablesWritesOnlyTheHeader) {
  for (std::int32_t count : {257, 1000, -1, std::numeric_limits<std::int32_t>::min()}) {
    TWriterApp w;
    TGIFEncodeInfo info;
    info.FrameCount = count;
    info.OnePalette = true;
    EXPECT_FALSE(w.gif->EncodeGIF(info)) << count;
    EXPECT_EQ(w.gif->FStatus, 1) << count;
    EXPECT_TRUE(info.OnePalette);
    TStreamBuilder want;
    want.Header();
    EXPECT_EQ(StreamDiff(w.Stream(), want.Bytes()), "") << count;
  }
}

// A side the stream's 16-bit fields cannot hold is refused like a frame
// whose pixels cannot be read, instead of being written with a descriptor
// that disagrees with the image data.
TEST(WriterFailure, FrameSidesBeyond16BitsAreRefused) {
  struct TSize {
    int width, height;
    bool ok;
  };
  for (TSize s : {TSize{65536, 1, false}, TSize{1, 65536, false}, TSize{65535, 1, true}}) {
    TWriterApp w;
    TFrameList list;
    list.Add(s.width, s.height,
             std::vector<std::uint32_t>(static_cast<std::size_t>(s.width) * s.height, kRed));
    TGIFEncodeInfo info = list.Info(false);
    EXPECT_EQ(w.gif->EncodeGIF(info), s.ok) << s.width << "x" << s.height;
    EXPECT_EQ(w.gif->FStatus, s.ok ? 0 : 5);
    if (!s.ok) {
      EXPECT_EQ(w.Stream().size(), 6u);
    }
  }
}

// An allocation refused by the memory bound passes its exception on, with
// the buffers taken so far given back: a monochrome picture's working copy,
// or the stream's growth.
TEST(WriterFailure, RefusedAllocationFreesTheBuffers) {
  for (bool monochrome : {true, false}) {
    TWriterApp w;
    std::vector<std::unique_ptr<vcl::TBitmap>> bitmaps;
    std::vector<TGIFEncodeFrame> frames(2);
    TGIFEncodeInfo info;
    info.FrameCount = 2;
    for (int k = 0; k < 2; ++k) {
      std::vector<std::uint32_t> noise(200 * 200);
      for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = (i * 2654435761u >> 13) & 1 ? 0xFFFFFF : 0;
      bitmaps.push_back(MakeBitmap(200, 200, noise));
      if (monochrome) bitmaps.back()->SetMonochrome(true);
      frames[static_cast<std::size_t>(k)].Bitmap = bitmaps.back().get();
      info.Frames[static_cast<std::size_t>(k)] = &frames[static_cast<std::size_t>(k)];
    }
    const TCounts before = Now();
    // Room for the header and a little more, not for a frame's pixels or
    // image data.
    const std::size_t old = gdi::SetMemoryLimitForTesting(before.memory + 4096);
    EXPECT_THROW(w.gif->EncodeGIF(info), vcl::EOutOfMemory) << monochrome;
    gdi::SetMemoryLimitForTesting(old);
    w.gif->FStream->Clear();
    EXPECT_EQ(Now(), before) << monochrome;
  }
}

// The successful paths give back every buffer too.
TEST(WriterFailure, SuccessFreesTheBuffers) {
  for (bool onePalette : {false, true}) {
    TWriterApp w;
    TFrameList list;
    for (int k = 0; k < 3; ++k) list.Add(40, 30, std::vector<std::uint32_t>(40 * 30, 0x10101u * k));
    TGIFEncodeInfo info = list.Info(onePalette);
    const TCounts before = Now();
    EXPECT_TRUE(w.gif->EncodeGIF(info));
    w.gif->FStream->Clear();
    EXPECT_EQ(Now(), before);
  }
}

}  // namespace
}  // namespace writer_test
