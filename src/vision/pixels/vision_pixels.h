/* The C interface of the pixel library: the scaling and colour conversion of captured frames,
 * kept out of the program so that the numeric libraries behind them load with the first frame.
 *
 * Buffers stay owned by the caller and are used only during the call. Each call returns
 * VISION_PIXELS_OK, or VISION_PIXELS_FAILED with what went wrong in `error` (`error_size` bytes,
 * always terminated; `error` may be null). No call throws. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VISION_PIXELS_OK = 0, VISION_PIXELS_FAILED = 1 };

/* How a resize picks its samples: the mean of the covered area (for shrinking), or bilinear. */
enum { VISION_PIXELS_AREA = 0, VISION_PIXELS_LINEAR = 1 };

/* Scales an image of `channels` bytes a pixel into the target's whole size. */
int vision_pixels_resize(const uint8_t* source, int width, int height, size_t stride,
                         uint8_t* target, int target_width, int target_height, size_t target_stride,
                         int channels, int interpolation, char* error, size_t error_size);

/* Converts packed BGRA of even width and height into planar I420 of width × height × 3 / 2
 * bytes. */
int vision_pixels_bgra_to_i420(const uint8_t* source, int width, int height, size_t stride,
                               uint8_t* target, char* error, size_t error_size);

#ifdef __cplusplus
}
#endif
