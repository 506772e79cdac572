/*
 * Runs the encoder under test and the reference encoder on the same indices, and supplies random
 * input and a reader of the sub-block layout. The short Encode makes a fresh state for each call,
 * while the long one works in the caller's state, so leftovers of earlier frames can show up in
 * its output.
 */
#include "tests/writer_codec/encode_support.h"

#include "gif/lzw_encoder.h"
#include "tests/support/corpus.h"
#include "tests/writer_codec/reference_lzw_encoder.h"

namespace writer_codec {

std::unique_ptr<gif::TGIFEncodeState> NewState() {
  return std::make_unique<gif::TGIFEncodeState>();
}

std::vector<std::uint8_t> Encode(gif::TGIFEncodeState& State, std::span<const std::uint8_t> Indices,
                                 int ColorCount, int Frame) {
  State.CurFrame = Frame;
  State.IndexBufs[Frame].assign(Indices.begin(), Indices.end());
  State.IndexSizes[Frame] = Indices.size();
  State.ColorCount = ColorCount;
  std::vector<std::uint8_t> out;
  gif::TVectorSink sink(out);
  std::uint8_t status = 0;
  // The return value and status are dropped; a refused colour count shows as empty output.
  gif::EncodeFrame(State, sink, status);
  return out;
}

std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> Indices, int ColorCount) {
  auto state = NewState();
  return Encode(*state, Indices, ColorCount);
}

std::vector<std::uint8_t> ReferenceEncode(std::span<const std::uint8_t> Indices, int ColorCount) {
  auto ref = std::make_unique<TReferenceLZW>();
  ref->EncodeFrame(Indices, ColorCount);
  return ref->Stream;
}

std::vector<int> SubBlockSizes(std::span<const std::uint8_t> ImageData) {
  std::vector<int> sizes;
  std::size_t pos = 1;
  while (pos < ImageData.size()) {
    const int n = ImageData[pos];
    // A zero length is good only as the last byte: {2, 2, 0x44, 1, 0} gives {2}, but one more byte
    // after it gives an empty list.
    if (n == 0) return pos + 1 == ImageData.size() ? sizes : std::vector<int>{};
    sizes.push_back(n);
    pos += 1 + static_cast<std::size_t>(n);
  }
  return {};
}

std::vector<std::uint8_t> RandomIndices(std::mt19937& Rng, std::size_t Count, int Colors,
                                        int RunLength) {
  std::uniform_int_distribution<int> pick(0, Colors - 1);
  // Uniform over 1 to 2 * RunLength - 1, so the mean is RunLength; with 1 each run is a single
  // index.
  std::uniform_int_distribution<int> run(1, 2 * RunLength - 1);
  std::vector<std::uint8_t> out;
  out.reserve(Count);
  while (out.size() < Count) {
    const auto v = static_cast<std::uint8_t>(pick(Rng));
    for (int n = run(Rng); n > 0 && out.size() < Count; --n) out.push_back(v);
  }
  return out;
}

std::string CorpusPath(const std::string& Name) {
  return (testing_support::CorpusRoot() / Name).string();
}

}  // namespace writer_codec
