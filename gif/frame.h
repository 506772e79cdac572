// One decoded image of a GIF file, ready to be drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "gif/block_walk.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/memory.h"

class TGIFImage;
class TFrame;

// How a transparent frame's picture is made black where its mask is white.
enum class TBlacken { kNothing, kByTable, kByBlit };

// A frame's image data and the buffers it decodes into, taken apart from
// making the bitmaps: those are made on the loading thread, while Run may
// go on any thread, as it touches only the codec, these buffers and the
// frame's fields read before it.
struct TFrameDecode {
  TFrame* frame = nullptr;
  // From the LZW minimum code size byte to the end of the data's sub-blocks.
  std::span<const std::uint8_t> data;
  int stride8 = 0;
  int maskStride = 0;
  vcl::TBuffer indices;
  vcl::TBuffer maskBits;  // empty when the frame is not transparent
  // The colour table's size when the frame has none of its own: the
  // owner's as it stands when the frame is read.
  int colorBits = 0;
  // Found by Run from the buffers it decoded (a scan of both), so that the
  // thread making the bitmaps need not.
  TBlacken blacken = TBlacken::kNothing;

  void Run();
};

class TFrame : public vcl::TObject {
 public:
  explicit TFrame(TGIFImage* owner);
  ~TFrame() override;
  // From a pool: a load makes up to 256.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // Decodes the LZW image data at `position` (its code size byte) into the
  // index buffer and, for a transparent frame, the mask bits; leaves the
  // position after the data's block terminator. `end` bounds every read.
  virtual int Decompress(const std::uint8_t*& position, const std::uint8_t* end,
                         std::uint8_t* indexBuffer, std::uint8_t* maskBits, int stride8,
                         int maskStride, gif::DecodeFacts* facts = nullptr);
  // Reads the image descriptor, the local colour table and the image data
  // at `position`, applying the six graphic-control bytes; leaves the
  // position after the data's terminator. False when no image starts there
  // (the position then moved on by the descriptor's 10 bytes, or to `end`
  // when its descriptor or table is cut).
  virtual bool ReadFrame(const std::uint8_t*& position, const std::uint8_t* end,
                         const std::uint8_t* globalPalette, const std::uint8_t* control);

  // The bitmap is compatible with the screen, or monochrome when
  // `monochrome` (a mask needs one bit, not 32, per pixel). Pixels of index
  // `blackIndex` (when one of the table's) come out black; the palette keeps
  // the table's colour for it. The palette is one the bitmap owns a share
  // of: bitmaps made from equal tables one after another share one.
  // `taken`: the buffer `bits` are, which the bitmap may keep as its pixels
  // instead of a copy; empty afterwards.
  static void SetBitmapFromDIB(vcl::TBitmap& bitmap, const BITMAPINFO* info, const void* bits,
                               int count, bool monochrome = false, int blackIndex = -1,
                               vcl::TBuffer* taken = nullptr);
  // A palette of the first `count` entries of the info's table; none (0)
  // for a count outside 0 .. 256.
  static HPALETTE CreateDIBPalette(const BITMAPINFO* info, int count);

  // ReadFrame in two halves around the decoding (TFrameDecode::Run): the
  // fields from the walk's record of the image, the bitmaps a disposal of 3
  // saves into and the buffers to decode into; then the picture and mask
  // from the decoded buffers.
  void BeginRead(const gif::TImageRecord& image, const std::uint8_t* globalPalette,
                 TFrameDecode& decode);
  void EndRead(TFrameDecode& decode);
  // New save bitmaps at the frame's size, replacing those held (which may
  // be shared).
  void MakeSavedBitmaps();

  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TGIFImage* FOwner = nullptr;
  std::int32_t FColorBits = 0;
  std::int32_t FDelay = 0;
  std::uint8_t FDisposal = 0;
  bool FHasLocalPalette = false;
  bool FInterlaced = false;
  bool FTransparent = false;
  std::uint8_t FTransparentIndex = 0;
  // The colour table in use: the frame's own (FLocalPalette) or the
  // owner's global one.
  const std::uint8_t* FPalette = nullptr;
  std::unique_ptr<std::array<std::uint8_t, 768>> FLocalPalette;
  std::unique_ptr<vcl::TBitmap> FBitmap;
  std::unique_ptr<vcl::TBitmap> FMask;
  // What lay under the frame at its last drawing (disposal 3). Shared with
  // the frame before when it saved the same (a restore-previous chain over
  // one rectangle), and never written while shared; none while
  // FSavedNothing.
  std::shared_ptr<vcl::TBitmap> FSavedBitmap;
  std::shared_ptr<vcl::TBitmap> FSavedMask;
  // The area held nothing at the last drawing: black, and white in the mask
  // buffer, as the composite starts.
  bool FSavedNothing = false;

 private:
  // The picture keeps the index buffer and the mask the mask bits (each
  // emptied) where the layer can.
  void MakeBitmaps(TFrameDecode& decode);
  // SetBitmapFromDIB from the DIB's pixels' own table (any index to come
  // out black made so) and the palette's entries.
  static void MakeBitmap(vcl::TBitmap& bitmap, const BITMAPINFO* pixels,
                         vcl::TPaletteEntries palette, const void* bits, bool monochrome,
                         vcl::TBuffer* taken);
};
