/* The C interface of the frame library: the scaling, colour conversion and H.264 encoder of
 * captured frames, kept out of the program so that the libraries behind them load with the first
 * frame.
 *
 * Buffers stay owned by the caller and are used only during the call. Each call returns
 * VISION_FRAMES_OK, or VISION_FRAMES_FAILED with what went wrong in `error` (`error_size` bytes,
 * always terminated; `error` may be null). No call throws. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class ISVCEncoder;
extern "C" {
#else
typedef struct ISVCEncoder ISVCEncoder;
#endif

enum { VISION_FRAMES_OK = 0, VISION_FRAMES_FAILED = 1 };

/* How a resize picks its samples: the mean of the covered area (for shrinking), or bilinear. */
enum { VISION_FRAMES_AREA = 0, VISION_FRAMES_LINEAR = 1 };

/* Scales an image of `channels` bytes a pixel into the target's whole size. */
int vision_frames_resize(const uint8_t* source, int width, int height, size_t stride,
                         uint8_t* target, int target_width, int target_height, size_t target_stride,
                         int channels, int interpolation, char* error, size_t error_size);

/* Lets the area shrink and the colour conversion use the processor's wider vector units where
 * they exist (the default), or keeps them to the baseline ones; the bytes are the same either
 * way. Returns 1 when the wider ones are in use from now on, else 0. */
int vision_frames_use_wide_vectors(int allowed);

/* Converts packed BGRA of even width and height into planar I420 of width × height × 3 / 2
 * bytes. */
int vision_frames_bgra_to_i420(const uint8_t* source, int width, int height, size_t stride,
                               uint8_t* target, char* error, size_t error_size);

/* Converts packed BGRA of even width and height into planar I420 of the even target size,
 * target_width × target_height × 3 / 2 bytes: the bytes of vision_frames_bgra_to_i420 at the
 * source's size, then each plane scaled with `interpolation` into its place. A shrink by area is
 * done a few rows at a time, without the picture at the source's size. */
int vision_frames_bgra_to_i420_scaled(const uint8_t* source, int width, int height, size_t stride,
                                      uint8_t* target, int target_width, int target_height,
                                      int interpolation, char* error, size_t error_size);

/* The encoder's own creation and destruction: 0 and an encoder, or non-zero. */
int vision_frames_create_h264_encoder(ISVCEncoder** encoder);
void vision_frames_destroy_h264_encoder(ISVCEncoder* encoder);

#ifdef __cplusplus
}
#endif
