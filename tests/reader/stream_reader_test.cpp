// The block walk: signature and versions, the looping extension, control
// extensions, the logical image size, colour tables, the display state the
// load leaves, and where the walk stops.
#include <string>

#include "tests/reader/reader_fixture.h"
#include "tests/reader/test_values.h"

namespace reader_test {
namespace {

// Four indices for a 2 × 2 frame, none of them 0. The 1 × 1 frames below pass them too, with three
// to spare.
const std::vector<std::uint8_t> kPixels = {1, 2, 3, 4};

class Signature : public ReaderTest,
                  public testing::WithParamInterface<std::pair<std::string, bool>> {};

TEST_P(Signature, OnlyUpperCaseGifIsRead) {
  const auto& [header, loads] = GetParam();
  GifBytes g;
  // In 0x87 the top bit announces a global table and the low three bits, 7, give its size: 2^(7+1)
  // = 256 entries, which Table(7) supplies.
  g.Header(header).Screen(2, 2, 0x87).Table(7).Frame(0, 0, 2, 2, kPixels).Trailer();
  EXPECT_EQ(Parse(g.bytes()), loads);
  EXPECT_EQ(gif->FStatus, loads ? 0 : 2);
  EXPECT_EQ(gif->FFrameCount, loads ? 1 : 0);
  // The memory stream is emptied whether the load succeeds or is refused.
  EXPECT_EQ(gif->FStream->Size(), 0u);
}

// The three version bytes may hold anything, even 01 FF and a letter, but one lower-case letter in
// the signature is enough to refuse the file.
INSTANTIATE_TEST_SUITE_P(Reader, Signature,
                         testing::Values(std::pair{"GIF87a", true}, std::pair{"GIF89a", true},
                                         std::pair{"GIF\x01\xFFz", true},
                                         std::pair{"gif89a", false}, std::pair{"GIf89a", false},
                                         std::pair{"PNG89a", false}));

TEST_F(ReaderTest, ShorterThanScreenDescriptorIsRefused) {
  // Signature and screen descriptor take 6 + 7 = 13 bytes. The last case has 6 + 2 + 2 + 1 + 1 =
  // 12, one short.
  for (const Bytes& bytes : {Bytes{'G'}, Bytes{'G', 'I', 'F'}, GifBytes().Header().bytes(),
                             GifBytes().Header().Word(1).Word(1).Byte(0).Byte(0).bytes()}) {
    EXPECT_FALSE(Parse(bytes));
    EXPECT_EQ(gif->FStatus, 2);
    EXPECT_EQ(gif->FStream->Size(), 0u);
  }
}

TEST_F(ReaderTest, FileWithoutImagesLoadsBlack) {
  GifBytes g;
  g.Header().Screen(5, 3).Trailer();
  ASSERT_TRUE(Parse(g.bytes()));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFrameCount, 0);
  // A file without frames is still a loaded file; FEmpty is true only after a refused load or
  // before one, so it can't be derived from the frame count.
  EXPECT_FALSE(gif->FEmpty);
  EXPECT_FALSE(gif->FMultiFrame);
  EXPECT_EQ(gif->FImageWidth, 5);
  EXPECT_EQ(gif->FImageHeight, 3);
  EXPECT_EQ(gif->FMaskDC, 0);
  const HBITMAP image = gdi::CurrentBitmap(gif->FImageDC);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(testing_support::PixelAt(image, x, y), 0u);
  // Handling the pending messages with no frame to show must not fail either.
  Pump();
}

// Where the looping extension stands, and which one counts.
enum class Where { kNone, kBeforeImages, kBetween, kAfterImages };

struct LoopCase {
  std::string name;
  Where where;
  int count;
  // The FLoopCount expected after the load; it differs from count only where no extension is
  // written, as the load then leaves 1.
  int want;
};

class LoopCount : public ReaderTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(LoopCount, ComesFromTheLoopingExtension) {
  const LoopCase& c = GetParam();
  GifBytes g;
  g.Start(2, 2);
  if (c.where == Where::kBeforeImages) g.Netscape(c.count);
  g.Frame(0, 0, 2, 2, kPixels);
  if (c.where == Where::kBetween) g.Netscape(c.count);
  g.Frame(0, 0, 2, 2, kPixels);
  if (c.where == Where::kAfterImages) g.Netscape(c.count);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 2);
  EXPECT_TRUE(gif->FMultiFrame);
  EXPECT_EQ(gif->FLoopCount, c.want);
}

// 513 is 0x0201, stored low byte first as 01 02: swapped bytes would read 258, and a lone low byte
// 1. 65535 would turn into -1 if the count were read as a signed 16-bit number.
INSTANTIATE_TEST_SUITE_P(
    Reader, LoopCount,
    testing::Values(LoopCase{"None", Where::kNone, 0, 1},
                    LoopCase{"ZeroMeansWithoutEnd", Where::kBeforeImages, 0, 0},
                    LoopCase{"BeforeImages", Where::kBeforeImages, 7, 7},
                    LoopCase{"BetweenImages", Where::kBetween, 513, 513},
                    LoopCase{"AfterLastImage", Where::kAfterImages, 65535, 65535}),
    [](const auto& info) { return info.param.name; });

// The looping extension is walked sub-block by sub-block, so one carrying
// more sub-blocks still lets the images after it load; the count stays in
// its bytes 16 and 17.
TEST_F(ReaderTest, LoopingExtensionWithFurtherSubBlocks) {
  const Bytes buffering = {2, 0x10, 0x00, 0x00, 0x00};
  // These are the bytes that start an image, the trailer and an extension. As sub-block data they
  // must be stepped over by length, or the walk would take them for blocks.
  const Bytes odd = {0x2C, 0x3B, 0x21};
  const Bytes blocks[] = {buffering, odd};
  GifBytes g;
  g.Start(2, 2).Netscape(9, blocks).Frame(0, 0, 2, 2, kPixels).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(gif->FLoopCount, 9);
}

TEST_F(ReaderTest, LoopingExtensionWithLongerDataSubBlock) {
  GifBytes g;
  g.Start(2, 2).Byte(0x21).Byte(0xFF).Byte(11);
  g.Raw(Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  // The data sub-block is 5 bytes long instead of 3. The count 4 still stands in bytes 16 and 17,
  // after 14 bytes of introducer, label, length and name, the sub-block's length and its 1. A walk
  // that assumed the usual 19 bytes in all would go on at 0x3B, the trailer, and find no image.
  g.Byte(5).Byte(1).Word(4).Byte(0x2C).Byte(0x3B).Byte(0);
  g.Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(gif->FLoopCount, 4);
}

TEST_F(ReaderTest, OtherApplicationExtensionsAreSkipped) {
  // The data of a looping sub-block with count 5: if a wrong version, another name, lower case or
  // a plain text extension passed for the looping one, FLoopCount would be 5 and not 1.
  const Bytes loopLike = {1, 5, 0};
  GifBytes g;
  g.Start(2, 2).Application("NETSCAPE", "2.1", loopLike).Application("ANIMEXTS", "1.0", loopLike);
  g.Application("netscape", "2.0", loopLike).Frame(0, 0, 2, 2, kPixels);
  g.PlainText(loopLike).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 2);
  EXPECT_EQ(gif->FLoopCount, 1);
}

TEST_F(ReaderTest, ControlExtensionAppliesToTheNextImageOnly) {
  GifBytes g;
  // Of two control extensions before one image the later wins: disposal 3 and a delay of 5
  // hundredths, kept as 50 ms.
  g.Start(2, 2).Control(1, 3).Control(3, 5).Frame(0, 0, 2, 2, kPixels);
  g.Frame(0, 0, 2, 2, kPixels);
  g.Control(2, 8).Comment("between").Frame(0, 0, 2, 2, kPixels);
  g.Control(1, 9);  // no image follows
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 3);
  EXPECT_EQ(Frame(1).FDelay, 50);
  EXPECT_EQ(Frame(1).FDisposal, 3);
  // The second image has no control extension, so it gets the defaults, delay 1 and disposal 0,
  // and nothing from the first.
  EXPECT_EQ(Frame(2).FDelay, 1);
  EXPECT_EQ(Frame(2).FDisposal, 0);
  // The comment extension between the control extension and its image doesn't use the control up.
  EXPECT_EQ(Frame(3).FDelay, 80);
  EXPECT_EQ(Frame(3).FDisposal, 2);
}

TEST_F(ReaderTest, ControlExtensionIsEightBytesWhateverItsBlockSize) {
  // Disposal sits in bits 2 to 4, so 0x08 gives 2. With introducer and label these six bytes make
  // eight; a walk that trusted the block size 9 would run past the terminator into the image
  // descriptor.
  const Bytes control = {9, 0x08, 6, 0, 0, 0};  // block size 9, disposal 2, 60 ms
  GifBytes g;
  g.Start(2, 2).ControlBytes(control).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(Frame(1).FDelay, 60);
  EXPECT_EQ(Frame(1).FDisposal, 2);
}

TEST_F(ReaderTest, FramesWidenTheImageNeverShrinkIt) {
  GifBytes g;
  // The first frame ends at 3 + 5 = 8 across and 2 + 6 = 8 down, the second inside that, and the
  // third at 9 + 1 = 10 down, which raises only the height.
  g.Start(4, 4).Frame(3, 2, 5, 6, Ramp(30)).Frame(0, 0, 1, 1, kPixels).Frame(1, 9, 1, 1, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FImageWidth, 8);
  EXPECT_EQ(gif->FImageHeight, 10);
}

// Frames without their own table take 2^FColorBits entries from the global
// table; FColorBits is the largest table seen so far.
TEST_F(ReaderTest, FrameWithoutAnyTableGetsOneBlackEntry) {
  GifBytes g;
  g.Header().Screen(2, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FColorBits, 0);
  // With FColorBits 0 the palette has 2^0 = 1 entry, so the indices 1 to 4 all lie beyond it and
  // read back as black.
  EXPECT_EQ(FrameIndices(Frame(1)), std::vector<int>(4, -1));
  // Without a buffer GetPaletteEntries returns the number of entries in the palette.
  EXPECT_EQ(GetPaletteEntries(Frame(1).FBitmap->Palette(), 0, 0, nullptr), 1u);
}

TEST_F(ReaderTest, EarlierLocalTableSizesLaterFramesWithoutOne) {
  GifBytes g;
  // The local table's size field 2 means 3 bits, 2^3 = 8 colours. FColorBits keeps that 3, so the
  // second frame takes 8 entries too, but from the global table.
  g.Header().Screen(2, 2).Frame(0, 0, 2, 2, kPixels, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FColorBits, 3);
  EXPECT_EQ(FrameIndices(Frame(1)), Ints(kPixels));
  EXPECT_EQ(GetPaletteEntries(Frame(2).FBitmap->Palette(), 0, 0, nullptr), 8u);
  EXPECT_EQ(FrameIndices(Frame(2)), std::vector<int>(4, -1));  // the global table is zero
}

// A small global table replaces only its own entries: a later frame that
// reads the whole 256 entries sees the earlier file's colours above it.
TEST_F(ReaderTest, SmallGlobalTableKeepsTheRestOfTheEarlierOne) {
  GifBytes first;
  first.Start(2, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(first.Trailer().bytes()));
  const auto before = gif->FGlobalPalette;

  const std::vector<std::uint8_t> high = {10, 200, 1, 3};
  GifBytes second;
  second.Header().Screen(2, 2, 0x80).Table(0, 100);  // 2 entries: colours of 100, 101
  // The local table of 256 colours raises FColorBits to 8, which makes the next frame read all 256
  // global entries although this file wrote only two.
  second.Frame(0, 0, 2, 2, kPixels, 7).Frame(0, 0, 2, 2, high);
  ASSERT_TRUE(Parse(second.Trailer().bytes()));
  EXPECT_EQ(gif->FColorBits, 8);
  // Index 1 shows the new colour 101, while 10, 200 and 3 lie above the two new entries and keep
  // the first file's colours.
  EXPECT_EQ(FrameIndices(Frame(2)), (std::vector<int>{10, 200, 101, 3}));
  // Two entries of three bytes each were replaced, so from byte 6 on the table must be unchanged.
  EXPECT_TRUE(std::equal(before.begin() + 6, before.end(), gif->FGlobalPalette.begin() + 6));
}

// Unlike a small table, a missing one leaves nothing of the earlier file's colours: all entries
// are cleared.
TEST_F(ReaderTest, NoGlobalTableZeroesTheGlobalPalette) {
  GifBytes first;
  first.Start(2, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(first.Trailer().bytes()));
  GifBytes second;
  second.Header().Screen(2, 2).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(second.Trailer().bytes()));
  for (std::uint8_t b : gif->FGlobalPalette) ASSERT_EQ(b, 0);
}

TEST_F(ReaderTest, AutoSizeComesBeforeStretchingAndOpaqueness) {
  // Auto size first shrinks the control to 4 × 3, and then there is nothing to stretch. Were
  // stretching worked out first, against 103 × 70, FStretching would be true, as in the next test.
  gif->SetStretch(true);
  gif->SetAutoSize(true);
  GifBytes g;
  g.Start(4, 3).Frame(0, 0, 4, 3, Ramp(12));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->Width(), 4);
  EXPECT_EQ(gif->Height(), 3);
  EXPECT_FALSE(gif->FStretching);
  EXPECT_TRUE(gif->ControlStyle().Contains(vcl::csOpaque));
}

TEST_F(ReaderTest, StretchingAndOpaquenessWithoutAutoSize) {
  gif->SetStretch(true);
  GifBytes g;
  g.Start(4, 3).Frame(0, 0, 4, 3, Ramp(12));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_TRUE(gif->FStretching);
  EXPECT_TRUE(gif->ControlStyle().Contains(vcl::csOpaque));
  gif->SetStretch(false);
  // The bytes still end in the trailer added above, so the same file loads again, now without
  // stretching.
  ASSERT_TRUE(Parse(g.bytes()));
  EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));  // 4 × 3 in 103 × 70
}

// Any transparent frame, even a later one, gives a mask buffer that starts
// white and keeps the control from being opaque.
TEST_F(ReaderTest, TransparencyMakesAWhiteMaskBuffer) {
  // Tiling lets even a 3 × 2 image fill the control, as the opaque file at the end shows, so here
  // transparency alone keeps it from being opaque.
  gif->SetTile(true);
  GifBytes g;
  g.Start(3, 2).Frame(0, 0, 1, 1, kPixels).Control(0, 0, 1).Frame(0, 0, 3, 2, Ramp(6));
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_TRUE(gif->FTransparent);
  ASSERT_NE(gif->FMaskDC, 0);
  EXPECT_FALSE(gif->ControlStyle().Contains(vcl::csOpaque));
  const HBITMAP mask = gdi::CurrentBitmap(gif->FMaskDC);
  // Only the pixel at 0, 0 is black: the first frame, 1 × 1 and opaque, is already drawn there,
  // and the rest is still uncovered.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(testing_support::PixelAt(mask, x, y), x == 0 && y == 0 ? 0u : 0xFFFFFFu);

  // Loading a file without transparency must drop the earlier mask buffer and make the control
  // opaque again.
  GifBytes opaque;
  opaque.Start(3, 2).Frame(0, 0, 3, 2, Ramp(6));
  ASSERT_TRUE(Parse(opaque.Trailer().bytes()));
  EXPECT_FALSE(gif->FTransparent);
  EXPECT_EQ(gif->FMaskDC, 0);
  EXPECT_TRUE(gif->ControlStyle().Contains(vcl::csOpaque));
}

// Bytes that start no block end the walk; what came before stays.
class WalkEnd : public ReaderTest,
                public testing::WithParamInterface<std::pair<const char*, Bytes>> {};

TEST_P(WalkEnd, KeepsTheFramesBefore) {
  GifBytes g;
  // A whole frame and a loop count of 5 follow the bytes under test; had the walk gone on, there
  // would be 2 frames and FLoopCount 5.
  g.Start(2, 2).Frame(0, 0, 2, 2, kPixels).Raw(GetParam().second).Frame(0, 0, 2, 2, kPixels);
  g.Netscape(5).Trailer();
  ASSERT_TRUE(Parse(g.bytes()));
  EXPECT_EQ(gif->FStatus, 0);
  EXPECT_EQ(gif->FFrameCount, 1);
  EXPECT_EQ(gif->FLoopCount, 1);
}

// The unknown label is followed by a well-formed sub-block and terminator, and it still ends the
// walk instead of being skipped by length.
INSTANTIATE_TEST_SUITE_P(Reader, WalkEnd,
                         testing::Values(std::pair{"ZeroByte", Bytes{0x00}},
                                         std::pair{"Trailer", Bytes{0x3B}},
                                         std::pair{"UnknownLabel", Bytes{0x21, 0x99, 1, 0, 0}},
                                         std::pair{"ExtensionIntroducerAlone", Bytes{0x21, 0x21}},
                                         std::pair{"OtherByte", Bytes{0x2D}}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(ReaderTest, TheTwoHundredFiftySeventhImageIsNotRead) {
  GifBytes g;
  g.Start(1, 1);
  for (int i = 0; i < 258; ++i) g.Frame(0, 0, 1, 1, kPixels);
  g.Netscape(5);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  EXPECT_EQ(gif->FFrameCount, 256);
  // The walk stops after 256 images, so the looping extension behind the 258th isn't reached and
  // the count stays 1.
  EXPECT_EQ(gif->FLoopCount, 1);
}

TEST_F(ReaderTest, SecondLoadEmptiesTheFirstEvenWhenNotAGif) {
  GifBytes g;
  g.Start(2, 2).Frame(0, 0, 2, 2, kPixels).Frame(0, 0, 2, 2, kPixels);
  ASSERT_TRUE(Parse(g.Trailer().bytes()));
  ASSERT_EQ(gif->FFrameCount, 2);
  // At 14 bytes this is longer than signature and screen descriptor, so it is refused for its
  // signature and not its length.
  EXPECT_FALSE(Parse(Bytes{'N', 'O', 'T', ' ', 'A', ' ', 'G', 'I', 'F', 0, 0, 0, 0, 0}));
  EXPECT_EQ(gif->FFrameCount, 0);
  EXPECT_TRUE(gif->FEmpty);
  EXPECT_EQ(gif->Frame(1), nullptr);
}

}  // namespace
}  // namespace reader_test
