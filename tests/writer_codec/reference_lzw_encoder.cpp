/*
 * Appends one frame's GIF image data to Stream: the minimum code size byte, length-prefixed
 * sub-blocks and a zero terminator. EncodeFrame extends the current string while the hash table
 * knows it, then passes its code to PutCode, which packs bits low end first into bytes for the
 * block buffer. They share FreeCode and the code width, so each code is written before the new
 * string gets its number.
 */
#include "tests/writer_codec/reference_lzw_encoder.h"

namespace writer_codec {

int ReferenceBitsNeeded(int Count) {
  if (Count < 0) return 0;
  if (Count <= 2) return 1;
  if (Count <= 4) return 2;
  if (Count <= 8) return 3;
  if (Count <= 16) return 4;
  if (Count <= 32) return 5;
  if (Count <= 64) return 6;
  if (Count <= 128) return 7;
  if (Count <= 256) return 8;
  return 0;
}

void TReferenceLZW::FlushBlock() {
  Stream.insert(Stream.end(), Block.begin(), Block.begin() + Block[0] + 1);
  Block[0] = 0;
}

void TReferenceLZW::PutByte(std::uint8_t B) {
  if (Block[0] == 255) FlushBlock();
  Block[0] = static_cast<std::uint8_t>(Block[0] + 1);
  Block[Block[0]] = B;
}

void TReferenceLZW::PutCode(int Code) {
  BitBuf = BitBuf & ((std::uint32_t{1} << BitCount) - 1);
  if (BitCount > 0)
    BitBuf = BitBuf | (static_cast<std::uint32_t>(Code) << BitCount);
  else
    BitBuf = static_cast<std::uint32_t>(Code);
  BitCount = BitCount + CodeWidth;
  while (BitCount >= 8) {
    PutByte(static_cast<std::uint8_t>(BitBuf & 0xFF));
    BitBuf = BitBuf >> 8;
    BitCount = BitCount - 8;
  }
  // The clear code itself still goes out at the old width. Growth also lags by one code: with 4
  // colours, storing string 7 makes FreeCode 8, the next code still takes 3 bits and the one after
  // it 4.
  if (ClearPending) {
    ClearPending = false;
    CodeWidth = InitWidth;
    MaxCode = (1 << InitWidth) - 1;
  } else if (FreeCode > MaxCode) {
    CodeWidth = CodeWidth + 1;
    MaxCode = CodeWidth == 12 ? 4096 : (1 << CodeWidth) - 1;
  }
  if (Code == EndCode) {
    while (BitCount > 0) {
      PutByte(static_cast<std::uint8_t>(BitBuf & 0xFF));
      BitBuf = BitBuf >> 8;
      BitCount = BitCount - 8;
    }
    FlushBlock();
  }
}

void TReferenceLZW::ResetTable() {
  HashKeys.fill(-1);
  FreeCode = ClearCode + 2;
  ClearPending = true;
  PutCode(ClearCode);
}

bool TReferenceLZW::EncodeFrame(std::span<const std::uint8_t> Indices, int ColorCount) {
  int minSize = ReferenceBitsNeeded(ColorCount);
  if (minSize == 0) {
    Status = gsNothing;
    return false;
  }
  if (minSize == 1) minSize = 2;
  Stream.push_back(static_cast<std::uint8_t>(minSize));
  InitWidth = minSize + 1;
  ClearPending = false;
  CodeWidth = InitWidth;
  MaxCode = (1 << InitWidth) - 1;
  ClearCode = 1 << minSize;
  EndCode = ClearCode + 1;
  FreeCode = ClearCode + 2;
  BitBuf = 0;
  BitCount = 0;
  Block[0] = 0;
  // Empty slots hold -1 because key 0 is a real string: index 0 after code 0.
  HashKeys.fill(-1);
  if (Indices.empty()) {
    PutCode(ClearCode);
    PutCode(EndCode);
    Block[0] = 0;
    FlushBlock();
    return true;
  }
  int ent = Indices[0];
  PutCode(ClearCode);
  for (std::size_t n = 1; n < Indices.size(); ++n) {
    const int c = Indices[n];
    const std::int32_t key = c * 4096 + ent;
    int i = (c << 4) ^ ent;
    if (HashKeys[i] == key) {
      ent = HashCodes[i];
      continue;
    }
    if (HashKeys[i] >= 0) {
      // 5119 is prime, so any step reaches every slot from 0 to 5118. At most 4090 strings are
      // stored, so a free slot always ends the search.
      const int d = i == 0 ? 1 : 5119 - i;
      bool found = false;
      for (;;) {
        i = i - d;
        if (i < 0) i = i + 5119;
        if (HashKeys[i] == key) {
          ent = HashCodes[i];
          found = true;
          break;
        }
        if (HashKeys[i] < 0) break;
      }
      if (found) continue;
    }
    PutCode(ent);
    ent = c;
    if (FreeCode >= 4096) {
      ResetTable();
    } else {
      HashCodes[i] = static_cast<std::uint16_t>(FreeCode);
      FreeCode = FreeCode + 1;
      HashKeys[i] = key;
    }
  }
  PutCode(ent);
  PutCode(EndCode);
  // A block of length 0 flushes as a single zero byte, the terminator.
  Block[0] = 0;
  FlushBlock();
  return true;
}

}  // namespace writer_codec
