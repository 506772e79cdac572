// Data that stops anywhere: inside the global table, a descriptor, a local
// table, an extension or a sub-block. The block loop ends there, the frames
// read so far are kept, and a cut frame keeps what was decoded.
#include <functional>
#include <string>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

// Two frames with every kind of block between them; offsets of each block.
struct TwoFrames {
  Bytes bytes;
  std::size_t globalTable, frameA, frameAData, comment, netscape, control, frameB, frameBTable,
      frameBData, trailer;
  std::vector<std::uint8_t> a = Ramp(16 * 8);        // 16 × 8, global table
  std::vector<std::uint8_t> b = {1, 2, 3, 4, 5, 6};  // 3 × 2, local table of 8
};

TwoFrames Layout() {
  TwoFrames t;
  GifBytes g;
  g.Header().Screen(16, 8, 0x87);
  t.globalTable = g.size();
  g.Table(7);
  t.frameA = g.size();
  g.Descriptor(0, 0, 16, 8);
  t.frameAData = g.size();
  g.Raw(LiteralData(8, t.a));
  t.comment = g.size();
  g.Comment("a comment that runs on");
  t.netscape = g.size();
  g.Netscape(3);
  t.control = g.size();
  g.Control(1, 4);
  t.frameB = g.size();
  g.Descriptor(2, 2, 3, 2, 0x82);
  t.frameBTable = g.size();
  g.Table(2);
  t.frameBData = g.size();
  g.Raw(LiteralData(3, t.b));
  t.trailer = g.size();
  g.Trailer();
  t.bytes = g.bytes();
  return t;
}

// Frame A's indices when the data stops `keep` bytes into the file: after
// its code size and length bytes come one 9-bit clear code, then a pixel
// per whole code.
std::vector<int> CutA(const TwoFrames& t, std::size_t keep) {
  const auto dataBytes =
      static_cast<std::ptrdiff_t>(keep) - static_cast<std::ptrdiff_t>(t.frameAData) - 2;
  const std::ptrdiff_t pixels = dataBytes > 0 ? dataBytes * 8 / 9 - 1 : 0;
  std::vector<int> v(t.a.size(), 0);
  for (std::ptrdiff_t i = 0; i < pixels; ++i)
    v[static_cast<std::size_t>(i)] = t.a[static_cast<std::size_t>(i)];
  return v;
}

enum class B { kMissing, kBlank, kCut, kWhole };

struct CutCase {
  std::string name;
  std::function<std::size_t(const TwoFrames&)> cut;  // bytes kept
  int frames;
  bool aWhole;
  B b = B::kMissing;
};

class Truncated : public ReaderTest, public testing::WithParamInterface<CutCase> {};

TEST_P(Truncated, KeepsWhatWasRead) {
  const TwoFrames t = Layout();
  const CutCase& c = GetParam();
  const std::size_t keep = c.cut(t);
  ASSERT_LT(keep, t.bytes.size());
  const Bytes cut(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  ASSERT_TRUE(Parse(cut));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FStream->Size(), 0u);
  EXPECT_FALSE(gif->FEmpty);
  ASSERT_EQ(gif->FFrameCount, c.frames);
  if (c.frames >= 1) {
    EXPECT_EQ(FrameIndices(Frame(1)), c.aWhole ? Ints(t.a) : CutA(t, keep));
  }
  if (c.frames == 2) {
    std::vector<int> want(6, 0);
    if (c.b == B::kWhole) want = Ints(t.b);
    if (c.b == B::kCut) want = {1, 2, 3, 0, 0, 0};
    EXPECT_EQ(FrameIndices(Frame(2)), want);
    EXPECT_EQ(Frame(2).FDelay, 40);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, Truncated,
    testing::Values(
        CutCase{"BeforeGlobalTable", [](auto& t) { return t.globalTable; }, 0, false},
        CutCase{"InGlobalTable", [](auto& t) { return t.globalTable + 100; }, 0, false},
        CutCase{"InFirstDescriptor", [](auto& t) { return t.frameA + 9; }, 0, false},
        CutCase{"AtCodeSizeByte", [](auto& t) { return t.frameAData + 1; }, 1, false},
        CutCase{"InFirstSubBlock", [](auto& t) { return t.frameAData + 2 + 50; }, 1, false},
        CutCase{"BeforeTerminator", [](auto& t) { return t.comment - 1; }, 1, true},
        CutCase{"InComment", [](auto& t) { return t.comment + 5; }, 1, true},
        CutCase{"AfterCommentLabel", [](auto& t) { return t.comment + 2; }, 1, true},
        CutCase{"InLoopingExtension", [](auto& t) { return t.netscape + 12; }, 1, true},
        CutCase{"InLoopingExtensionData", [](auto& t) { return t.netscape + 17; }, 1, true},
        CutCase{"InControlExtension", [](auto& t) { return t.control + 5; }, 1, true},
        CutCase{"InSecondDescriptor", [](auto& t) { return t.frameB + 4; }, 1, true},
        CutCase{"InLocalTable", [](auto& t) { return t.frameBTable + 23; }, 1, true},
        CutCase{"AfterLocalTable", [](auto& t) { return t.frameBData; }, 2, true, B::kBlank},
        CutCase{"InSecondSubBlock", [](auto& t) { return t.frameBData + 4; }, 2, true, B::kCut},
        CutCase{"AtTrailer", [](auto& t) { return t.trailer; }, 2, true, B::kWhole}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace reader_test
