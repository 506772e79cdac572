// Where the writer's bytes go. Encoders hand over whole chunks, so a sink
// backed by a stream pays one call per chunk, never one per byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gif {

class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

// Appends to a caller-owned vector (tests, benchmarks, in-memory use).
class TVectorSink final : public TByteSink {
 public:
  explicit TVectorSink(std::vector<std::uint8_t>& out) : Out(out) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    Out.insert(Out.end(), bytes.begin(), bytes.end());
  }

 private:
  std::vector<std::uint8_t>& Out;
};

}  // namespace gif
