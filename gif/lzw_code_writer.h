// Packs LZW codes lowest bit first, storing a whole 64-bit word per code, then cuts the
// byte stream into GIF data sub-blocks and hands them to the sink in chunks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "gif/byte_sink.h"
#include "gif/lzw_encoder_state.h"

namespace gif {

class TLZWCodeWriter {
 public:
  // The minimum code size byte goes in front of the first sub-block.
  TLZWCodeWriter(TLZWEncoderState& State, TByteSink& Sink, std::uint8_t MinCodeSize)
      : Raw(State.Raw.data()), Blocks(State.Blocks.data()), Sink(Sink), Out(State.Raw.data()) {
    Blocks[0] = MinCodeSize;
    BlocksLen = 1;
  }

  // Code must fit in Width bits. Branch-free: the word is stored on every
  // call and the position moves on by the whole bytes it holds.
  void PutCode(std::uint32_t Code, std::uint32_t Width) {
    Bits |= static_cast<std::uint64_t>(Code) << Count;
    Count += Width;
    Store(Bits);
    const std::uint32_t bytes = Count >> 3;
    Out += bytes;
    Bits >>= bytes * 8;
    Count &= 7;
    if (Out >= Raw + kRawChunk) CutChunk();
  }

  // Pads the last byte with zero bits, writes the remaining sub-blocks and
  // the terminator.
  void Finish() {
    Store(Bits);
    Out += (Count + 7) / 8;
    Count = 0;
    Bits = 0;
    while (Out >= Raw + kRawChunk) CutChunk();
    CutBlocks(static_cast<std::size_t>(Out - Raw));
    Blocks[BlocksLen++] = 0;
    Flush();
  }

 private:
  // Writes 8 bytes at Out without moving it.
  void Store(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = Swap(word);
    std::memcpy(Out, &word, 8);
  }
  static std::uint64_t Swap(std::uint64_t w) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((w >> (8 * i)) & 0xFF) << (56 - 8 * i);
    return r;
  }

  // Cuts the first Len raw bytes into sub-blocks of 255 (the last shorter).
  void CutBlocks(std::size_t Len) {
    for (std::size_t pos = 0; pos < Len; pos += 255) {
      const std::size_t n = Len - pos < 255 ? Len - pos : 255;
      Blocks[BlocksLen] = static_cast<std::uint8_t>(n);
      std::memcpy(Blocks + BlocksLen + 1, Raw + pos, n);
      BlocksLen += 1 + n;
    }
  }

  void CutChunk() {
    CutBlocks(kRawChunk);
    Flush();
    const std::size_t rest = static_cast<std::size_t>(Out - Raw) - kRawChunk;
    std::memmove(Raw, Raw + kRawChunk, rest);
    Out = Raw + rest;
  }

  void Flush() {
    Sink.Write(std::span<const std::uint8_t>(Blocks, BlocksLen));
    BlocksLen = 0;
  }

  std::uint8_t* Raw;
  std::uint8_t* Blocks;
  TByteSink& Sink;
  std::uint8_t* Out;
  std::size_t BlocksLen = 0;
  std::uint64_t Bits = 0;
  std::uint32_t Count = 0;
};

}  // namespace gif
