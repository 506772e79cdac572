// wuffs' GIF decoder as its own benchmarks drive it, with the caller's
// disposal of the previous frame: every frame into one premultiplied BGRA
// buffer over the caller's memory. Built only when the build is given wuffs'
// single-file release (VANTOREL_WUFFS_SOURCE, the file's path).
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include VANTOREL_WUFFS_FILE

#include <stdlib.h>
#include <string.h>

#include "bench/compose/wuffs_peer.h"

// Each round of the loop carries out the disposal the last frame asked for, saves the area under
// the new one if it will be restored, decodes and then calls frame. A failure at any step jumps to
// done with frames still -1, even after callbacks were made: data that fails in its third frame
// gives two callbacks and returns -1.
int wuffs_peer_decode(const uint8_t* data, size_t size, void* context, wuffs_peer_frame_fn frame) {
  wuffs_gif__decoder* dec = wuffs_gif__decoder__alloc();
  if (!dec) return -1;
  int frames = -1;
  uint8_t* pixels = NULL;
  uint8_t* work = NULL;
  uint8_t* saved = NULL;
  // The true marks the buffer as closed, meaning no more bytes will follow, so data that is cut
  // short ends in an error status instead of a wait for more.
  wuffs_base__io_buffer src = wuffs_base__ptr_u8__reader((uint8_t*)data, size, true);
  wuffs_base__image_config ic = {0};
  wuffs_base__status s = wuffs_gif__decoder__decode_image_config(dec, &ic, &src);
  if (!wuffs_base__status__is_ok(&s)) goto done;
  const uint32_t w = wuffs_base__pixel_config__width(&ic.pixcfg);
  const uint32_t h = wuffs_base__pixel_config__height(&ic.pixcfg);
  // Only the pixel format changes, the size stays. This has to come before set_from_slice, which
  // takes the buffer's layout from this configuration.
  wuffs_base__pixel_config__set(&ic.pixcfg, WUFFS_BASE__PIXEL_FORMAT__BGRA_PREMUL,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, w, h);
  const size_t stride = (size_t)w * 4;
  const size_t bytes = stride * h;
  // Zeroed, so the first frame is drawn over transparent black. At least one byte is asked for,
  // because malloc or calloc of 0 may return NULL, which would be taken for a failure below.
  pixels = calloc(bytes ? bytes : 1, 1);
  saved = malloc(bytes ? bytes : 1);
  const uint64_t workLen = wuffs_gif__decoder__workbuf_len(dec).max_incl;
  work = malloc(workLen ? workLen : 1);
  if (!pixels || !saved || !work) goto done;
  wuffs_base__pixel_buffer pb = {0};
  s = wuffs_base__pixel_buffer__set_from_slice(&pb, &ic.pixcfg,
                                               wuffs_base__make_slice_u8(pixels, bytes));
  if (!wuffs_base__status__is_ok(&s)) goto done;
  int count = 0;
  wuffs_base__animation_disposal previous = WUFFS_BASE__ANIMATION_DISPOSAL__NONE;
  wuffs_base__rect_ie_u32 box = {0};
  for (;;) {
    wuffs_base__frame_config fc = {0};
    s = wuffs_gif__decoder__decode_frame_config(dec, &fc, &src);
    // End of data is a note and not an ok status, so it is tested first; otherwise a file read to
    // its end would return -1.
    if (s.repr == wuffs_base__note__end_of_data) break;
    if (!wuffs_base__status__is_ok(&s)) goto done;
    // The previous frame's disposal, within its bounds.
    const uint32_t bw = wuffs_base__rect_ie_u32__width(&box);
    // Disposal waits until the next frame is known, so the callback sees each frame before it is
    // removed, and the last frame's disposal is not carried out. In the first round previous is
    // NONE and nothing happens.
    if (previous == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_BACKGROUND) {
      // With w 100 and a box of x 10 to 30, y 5 to 8, stride is 400: the first row starts at byte
      // 5 * 400 + 40 = 2040 and 80 bytes are cleared, for three rows.
      for (uint32_t y = box.min_incl_y; y < box.max_excl_y; ++y)
        memset(pixels + y * stride + 4 * (size_t)box.min_incl_x, 0, 4 * (size_t)bw);
    } else if (previous == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) {
      for (uint32_t y = box.min_incl_y; y < box.max_excl_y; ++y)
        memcpy(pixels + y * stride + 4 * (size_t)box.min_incl_x,
               saved + y * stride + 4 * (size_t)box.min_incl_x, 4 * (size_t)bw);
    }
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&fc);
    const wuffs_base__rect_ie_u32 image = wuffs_base__pixel_config__bounds(&ic.pixcfg);
    // Clipped to the image, since the row loops index buffers of exactly w by h pixels.
    box = wuffs_base__rect_ie_u32__intersect(&bounds, image);
    previous = wuffs_base__frame_config__disposal(&fc);
    // Taken after the earlier disposal and before decoding, so saved holds what lies under this
    // frame. Only the box is copied; the rest of saved is not meaningful, and the restore reads
    // the same box.
    if (previous == WUFFS_BASE__ANIMATION_DISPOSAL__RESTORE_PREVIOUS) {
      const uint32_t sw = wuffs_base__rect_ie_u32__width(&box);
      for (uint32_t y = box.min_incl_y; y < box.max_excl_y; ++y)
        memcpy(saved + y * stride + 4 * (size_t)box.min_incl_x,
               pixels + y * stride + 4 * (size_t)box.min_incl_x, 4 * (size_t)sw);
    }
    const wuffs_base__pixel_blend blend = wuffs_base__frame_config__overwrite_instead_of_blend(&fc)
                                              ? WUFFS_BASE__PIXEL_BLEND__SRC
                                              : WUFFS_BASE__PIXEL_BLEND__SRC_OVER;
    s = wuffs_gif__decoder__decode_frame(dec, &pb, &src, blend,
                                         wuffs_base__make_slice_u8(work, workLen), NULL);
    if (!wuffs_base__status__is_ok(&s)) goto done;
    ++count;
    if (frame) frame(context, pixels, w, h, stride);
  }
  // Reached only through the end-of-data break, so a count is returned only when no step failed.
  frames = count;
done:
  // The pointers start as NULL and free ignores NULL, so a jump from before the allocations can
  // land here too.
  free(saved);
  free(work);
  free(pixels);
  free(dec);
  return frames;
}
