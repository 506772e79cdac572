// The encoder in its plain, slow form: a 5,119-slot hash table with
// secondary probing, codes written a byte at a time into sub-blocks. It is
// the reference that the fast encoder must match byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/gif_status.h"

namespace writer_codec {

struct TReferenceLZW {
  std::vector<std::uint8_t> Stream;
  std::uint8_t Status = gsOk;

  std::array<std::uint8_t, 256> Block{};
  std::uint32_t BitBuf = 0;
  int BitCount = 0;
  int CodeWidth = 0;
  int InitWidth = 0;
  int MaxCode = 0;
  int FreeCode = 0;
  int ClearCode = 0;
  int EndCode = 0;
  bool ClearPending = false;
  std::array<std::int32_t, 5120> HashKeys{};
  std::array<std::uint16_t, 5120> HashCodes{};

  // Returns false (writing nothing, Status 1) for a colour count outside
  // 0..256. No indices: the clear code and the end code only.
  bool EncodeFrame(std::span<const std::uint8_t> Indices, int ColorCount);

 private:
  void FlushBlock();
  void PutByte(std::uint8_t B);
  void PutCode(int Code);
  void ResetTable();
};

int ReferenceBitsNeeded(int Count);

}  // namespace writer_codec
