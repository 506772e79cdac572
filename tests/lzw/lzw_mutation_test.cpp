// Damaged and odd inputs, seeded: the fast decoder must agree with the reference on all of them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/lzw/lzw_test_support.h"

namespace lzw_test {
namespace {

struct Sample {
  std::vector<std::uint8_t> data;  // from the code size byte to the end of the file
  gif::DecodeParams params;
};

// Small real frames: their data runs on into the rest of the file, as in a real load.
std::vector<Sample> CorpusSamples() {
  std::vector<Sample> samples;
  for (const char* name : {"hippopotamus.regular.gif", "hippopotamus.interlaced.gif",
                           "hippopotamus.masked-with-muybridge.gif", "pjw-thumbnail.gif",
                           "animated-red-blue.gif", "muybridge.gif", "bricks-gray.gif"}) {
    const auto file = ReadFile(CorpusFile(name));
    for (const FoundImage& f : EveryImage(file)) {
      samples.push_back(
          {{file.begin() + static_cast<std::ptrdiff_t>(f.dataOffset), file.end()}, f.params});
    }
  }
  return samples;
}

// Offsets of the sub-block length bytes, up to the terminator.
std::vector<std::size_t> LengthBytes(const std::vector<std::uint8_t>& d) {
  std::vector<std::size_t> at;
  for (std::size_t i = 1; i < d.size(); i += 1u + d[i]) {
    at.push_back(i);
    if (d[i] == 0) break;
  }
  return at;
}

// Where the decoder says its mask is exact (the load then blackens through
// the colour table without a scan), a mask bit is set for exactly the
// pixels that hold the transparent index; tried with index 0 too, whose
// unreached pixels are the exception.
void ExpectMaskExactWhereSaid(const Sample& s, const std::string& what) {
  for (const int index : {0, int{s.params.transparentIndex} | 1}) {
    gif::DecodeParams p = s.params;
    p.transparent = true;
    p.transparentIndex = static_cast<std::uint8_t>(index);
    const int stride8 = Stride8(p.width);
    const int maskStride = MaskStride(p.width);
    const auto rows = static_cast<std::size_t>(p.height);
    std::vector<std::uint8_t> indices(rows * stride8), mask(rows * maskStride);
    const std::uint8_t* pos = s.data.data();
    gif::DecodeFacts facts;
    gif::Decompress(pos, s.data.data() + s.data.size(), p, indices, stride8, mask, maskStride,
                    facts);
    if (!facts.maskExact) continue;
    for (std::size_t y = 0; y < rows; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const bool marked = (mask[y * maskStride + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(marked, indices[y * stride8 + x] == index)
            << what << ", index " << index << ", pixel " << x << "," << y;
      }
    }
  }
}

void ExpectSame(const Sample& s, const std::string& what) {
  const Result fast = RunFast(s.data, 0, s.params);
  const Result oracle = RunOracle(s.data, 0, s.params);
  ASSERT_EQ(fast, oracle) << what;
  ExpectMaskExactWhereSaid(s, what);
}

TEST(LzwMutation, DamagedCorpusFramesMatchReference) {
  const auto samples = CorpusSamples();
  ASSERT_FALSE(samples.empty());
  std::mt19937 rng(20240611);
  for (int n = 0; n < 3000; ++n) {
    Sample s = samples[rng() % samples.size()];
    const auto lengths = LengthBytes(s.data);
    const std::size_t dataEnd = lengths.back() + 1;
    std::string what;
    switch (n % 5) {
      case 0:  // bit flips inside the image data
        for (int k = 1 + static_cast<int>(rng() % 8); k > 0; --k) {
          s.data[1 + rng() % (dataEnd - 1)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        what = "bit flips";
        break;
      case 1:  // the file cut anywhere in the data
        s.data.resize(rng() % (dataEnd + 1));
        what = "cut at " + std::to_string(s.data.size());
        break;
      case 2: {  // a sub-block length byte replaced
        const std::size_t at = lengths[rng() % lengths.size()];
        s.data[at] = static_cast<std::uint8_t>(rng() % 256);
        what = "length at " + std::to_string(at) + " := " + std::to_string(s.data[at]);
        break;
      }
      case 3:  // another code size
        s.data[0] = static_cast<std::uint8_t>(rng() % 16);
        what = "code size " + std::to_string(s.data[0]);
        break;
      default:  // other frame fields over the same data
        s.params.width = static_cast<int>(rng() % 70);
        s.params.height = static_cast<int>(rng() % 40);
        s.params.interlaced = (rng() & 1) != 0;
        s.params.transparent = (rng() & 1) != 0;
        s.params.transparentIndex = static_cast<std::uint8_t>(rng() % 256);
        what = "frame " + std::to_string(s.params.width) + "x" + std::to_string(s.params.height);
        break;
    }
    ExpectSame(s, "case " + std::to_string(n) + ": " + what);
    if (HasFatalFailure()) return;
  }
}

// Code streams drawn at random: mostly proper codes, with clear codes, end codes, raw codes of
// any value after a clear and codes beyond the table mixed in; cut into random sub-blocks.
TEST(LzwMutation, RandomCodeStreamsMatchReference) {
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    const int codeSize = static_cast<int>(rng() % 12);
    const int clear = 1 << codeSize;
    CodeStream w(codeSize);
    bool afterClear = true;
    if (rng() % 2) w.Clear();
    const int count = static_cast<int>(rng() % 600);
    for (int k = 0; k < count; ++k) {
      const auto roll = rng() % 1000;
      const int top = (1 << w.width()) - 1;
      if (afterClear) {
        w.Raw(roll < 900 ? static_cast<int>(rng() % clear) : static_cast<int>(rng()) & top);
        afterClear = false;
      } else if (roll < 8) {
        w.Clear();
        afterClear = true;
      } else if (roll < 10) {
        w.End();
      } else if (roll < 20) {
        w.Code(static_cast<int>(rng()) & top);
      } else if (roll < 500 || w.next() <= clear + 2) {
        w.Code(static_cast<int>(rng() % clear));
      } else {
        // An entry of the table, or the one being made (KwKwK).
        const int hi = std::min(w.next(), 4095);
        w.Code(clear + 2 + static_cast<int>(rng() % static_cast<unsigned>(hi - clear - 1)));
      }
    }
    if (rng() % 4) w.End();
    std::vector<int> blocks;
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
      blocks.push_back(rng() % 3 ? 1 + static_cast<int>(rng() % 255)
                                 : 1 + static_cast<int>(rng() % 3));
    }
    Sample s{
        ImageData(codeSize, w.bytes(), blocks, rng() % 8 != 0),
        {1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 20), (rng() & 1) != 0,
         (rng() & 1) != 0, static_cast<std::uint8_t>(rng() % (clear < 256 ? clear + 2 : 256))}};
    if (rng() % 2) s.data.insert(s.data.end(), {0x21, 0xF9, 0x04, 0x3B});
    ExpectSame(s, "stream " + std::to_string(n) + " code size " + std::to_string(codeSize));
    if (HasFatalFailure()) return;
  }
}

// Plain noise as image data, with every code size.
TEST(LzwMutation, NoiseMatchesReference) {
  std::mt19937 rng(99);
  for (int n = 0; n < 1000; ++n) {
    Sample s;
    s.data.resize(rng() % 700);
    for (auto& b : s.data) b = static_cast<std::uint8_t>(rng());
    if (!s.data.empty()) s.data[0] = static_cast<std::uint8_t>(n % 16);
    s.params = {1 + static_cast<int>(rng() % 50), 1 + static_cast<int>(rng() % 30),
                (rng() & 1) != 0, (rng() & 1) != 0, static_cast<std::uint8_t>(rng() % 8)};
    ExpectSame(s, "noise " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace lzw_test
