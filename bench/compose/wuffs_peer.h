// The C side of the wuffs peer (wuffs_peer.c).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called after each frame with the composite, premultiplied BGRA rows.
typedef void (*wuffs_peer_frame_fn)(void* context, const uint8_t* pixels, uint32_t width,
                                    uint32_t height, size_t stride);
// The frames composed, or -1 when wuffs refused the data or failed in it.
int wuffs_peer_decode(const uint8_t* data, size_t size, void* context, wuffs_peer_frame_fn frame);

#ifdef __cplusplus
}
#endif
