// Corpus files recoded through EncodeGIF: every frame's own picture,
// position, delay, disposal and transparency, in both palette modes, plain
// and interlaced. The result loads back to the same composed pictures, and
// giflib reads the indices and colour tables the writer's rules give.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gif/lzw_encoder.h"
#include "tests/support/corpus.h"
#include "tests/support/giflib_memory.h"
#include "tests/writer/recode_support.h"

namespace writer_test {
namespace {

const std::string kCorpus = (testing_support::CorpusRoot() / "wuffs").string();

struct TMode {
  bool onePalette;
  bool interlaced;
};
constexpr std::array<TMode, 4> kModes{{{false, false}, {false, true}, {true, false}, {true, true}}};

// Row order of the image data: straight, or the four interlace passes.
std::vector<int> StoredRows(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int y = first; y < height; y += step) rows.push_back(y);
  return rows;
}

// giflib's reading of the stream: each pixel's colour is the picture's,
// colours are numbered in the order the rows of the image data first meet
// them (across frames with one table), tables are exactly as large as their
// colour count asks and zero after it, and the transparent index is the
// clear colour's.
void CheckWithGiflib(const TBytes& stream, const TFrameList& list, bool oneTable) {
  const testing_support::GifPtr gif = testing_support::OpenGif(stream);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK) << gif->Error;
  ASSERT_EQ(gif->ImageCount, static_cast<int>(list.frames.size()));
  EXPECT_EQ(gif->SColorMap != nullptr, oneTable);
  int seen = 0;
  auto checkTable = [](const ColorMapObject* map, int count) {
    EXPECT_EQ(map->ColorCount, 1 << gif::BitsNeeded(count));
    for (int i = count; i < map->ColorCount; ++i) {
      EXPECT_EQ(map->Colors[i].Red | map->Colors[i].Green | map->Colors[i].Blue, 0) << i;
    }
  };
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& image = gif->SavedImages[k];
    const TGIFEncodeFrame& f = *list.frames[static_cast<std::size_t>(k)];
    const std::vector<std::uint32_t> want = BitmapPixels(*f.Bitmap);
    EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, !oneTable);
    const ColorMapObject* map = oneTable ? gif->SColorMap : image.ImageDesc.ColorMap;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(image.ImageDesc.Interlace, f.Interlaced);
    if (!oneTable) seen = 0;
    const int w = image.ImageDesc.Width;
    int clearIndex = -1;
    for (int y : StoredRows(image.ImageDesc.Height, f.Interlaced)) {
      for (int x = 0; x < w; ++x) {
        const int index = image.RasterBits[static_cast<std::size_t>(y) * w + x];
        ASSERT_LE(index, seen) << "frame " << k + 1 << " at " << x << "," << y;
        if (index == seen) ++seen;
        const GifColorType c = map->Colors[index];
        const std::uint32_t rgb = c.Red << 16 | c.Green << 8 | c.Blue;
        const std::uint32_t source = want[static_cast<std::size_t>(y) * w + x];
        ASSERT_EQ(rgb, source) << "frame " << k + 1 << " at " << x << "," << y;
        if (f.Transparent && ToTColor(source) == f.TransparentColor) clearIndex = index;
      }
    }
    if (!oneTable) checkTable(map, seen);
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), k, &gcb), GIF_OK);
    EXPECT_EQ(gcb.TransparentColor, clearIndex == -1 ? NO_TRANSPARENT_COLOR : clearIndex);
  }
  if (oneTable) checkTable(gif->SColorMap, seen);
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& dir : {kCorpus, kCorpus + "/artificial-gif"})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".gif")
        names.push_back(std::filesystem::relative(entry.path(), kCorpus).string());
  std::sort(names.begin(), names.end());
  return names;
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, LoadsBackToTheSameComposedFrames) {
  TWriterApp original;
  if (!original.gif->LoadFromFile(kCorpus + "/" + GetParam()))
    GTEST_SKIP() << "the control does not load it";
  const std::vector<TRaster> want = ComposedFrames(*original.gif);

  for (TMode mode : kModes) {
    SCOPED_TRACE(std::string(mode.onePalette ? "one palette" : "local tables") +
                 (mode.interlaced ? ", interlaced" : ", plain"));
    TFrameList list;
    if (!FramesOf(*original.gif, mode.interlaced, list))
      GTEST_SKIP() << "a frame without pixels or with 256 opaque colours and clear ones";
    TGIFEncodeInfo info = list.Info(mode.onePalette, 0);
    TWriterApp writer;
    ASSERT_TRUE(writer.gif->EncodeGIF(info)) << "status " << int(writer.gif->FStatus);
    const TBytes stream = writer.Stream();

    TWriterApp reread;
    ASSERT_TRUE(LoadBytes(*reread.gif, stream, "round_trip.gif"));
    ASSERT_EQ(reread.gif->FFrameCount, original.gif->FFrameCount);
    for (int k = 1; k <= reread.gif->FFrameCount; ++k) {
      EXPECT_EQ(reread.gif->Frame(k)->FDelay, original.gif->Frame(k)->FDelay) << k;
      EXPECT_EQ(reread.gif->Frame(k)->FDisposal, original.gif->Frame(k)->FDisposal) << k;
    }
    const std::vector<TRaster> got = ComposedFrames(*reread.gif);
    for (std::size_t k = 0; k < got.size(); ++k) {
      ASSERT_EQ(RasterDiff(got[k], want[k]), "") << "after frame " << k + 1;
      // The written screen ends at the frames' furthest edges; a larger
      // logical screen of the original only adds untouched background.
      for (int y = 0; y < want[k].height; ++y)
        for (int x = y < got[k].height ? got[k].width : 0; x < want[k].width; ++x)
          ASSERT_TRUE(want[k].at(x, y) == 0 || want[k].at(x, y) == kClear) << x << "," << y;
    }

    // giflib refuses a stream without images.
    if (info.FrameCount > 0) CheckWithGiflib(stream, list, info.FrameCount == 1 || info.OnePalette);
  }
}

INSTANTIATE_TEST_SUITE_P(Writer, CorpusRoundTrip, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Writing only fills FStream: the loaded picture, its frames and its
// events stay as they were, and the new stream is not parsed.
TEST(WriterLeavesTheControl, LoadedPictureAndEventsUntouched) {
  TWriterApp w;
  ASSERT_TRUE(w.gif->LoadFromFile(kCorpus + "/muybridge.gif"));
  int events = 0;
  w.gif->SetOnChanging([&](vcl::TObject*) { ++events; });
  w.gif->SetOnChange([&](vcl::TObject*) { ++events; });
  const TRaster before = Composite(*w.gif);
  const int frames = w.gif->FFrameCount;
  TFrameList list;
  list.Add(2, 1, {0x123456, 0x654321});
  TGIFEncodeInfo info = list.Info(false);
  ASSERT_TRUE(w.gif->EncodeGIF(info));
  EXPECT_EQ(w.gif->FFrameCount, frames);
  EXPECT_FALSE(w.gif->FEmpty);
  EXPECT_EQ(w.gif->FImageWidth, 30);
  EXPECT_EQ(RasterDiff(Composite(*w.gif), before), "");
  EXPECT_EQ(events, 0);
  EXPECT_GT(w.gif->FStream->Size(), 6u);
}

}  // namespace
}  // namespace writer_test
