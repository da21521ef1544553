/* The C interface of the capture processing library: echo cancellation, noise suppression, gain
 * control and high-pass filtering of 10 ms voice frames.
 *
 * A handle wraps one audio processor. Capture-side calls (capture processing, stream delay, analog
 * level, key pressed, statistics) may run on one thread while render-side calls run on another;
 * creation and destruction must not overlap any other call on the handle. Audio buffers stay owned
 * by the caller and are used only during the call. No call throws.
 *
 * A frame is 10 ms: rate / 100 samples per channel (ApmBridge_GetFrameSize). Int16 frames are
 * interleaved; float frames are one pointer per channel.
 *
 * Results: 0 on success, APM_BRIDGE_NULL_POINTER for a missing handle or buffer, otherwise the
 * processor's own negative error or warning code, unchanged. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ApmBridge ApmBridge;

enum {
    APM_BRIDGE_OK = 0,
    APM_BRIDGE_NULL_POINTER = -5,
    /* A configuration that the processor must never be handed: an internal rate other than 32000
     * or 48000, or an emulated initial analog level outside 0..255 while the emulation is on. */
    APM_BRIDGE_BAD_PARAMETER = -6
};

/* 33 fields of 4 bytes, 132 bytes, no padding. Booleans are 32-bit integers, true when non-zero.
 *
 * Capture level adjustment is done by the bridge itself: while it is enabled, every capture frame
 * is multiplied by capture_pre_gain_factor before processing and by capture_post_gain_factor after
 * it (int16 samples saturate).
 *
 * Accepted and kept, but without effect on this processor: agc2_headroom_db, agc2_max_gain_db,
 * agc2_initial_gain_db, analog_mic_gain_emulation_enabled and
 * analog_mic_gain_emulation_initial_level (the latter is still checked while the emulation is on).
 */
typedef struct ApmBridgeConfig {
    int32_t max_internal_rate; /* 32000 or 48000 */
    int32_t multi_channel_render;
    int32_t multi_channel_capture;
    int32_t high_pass_filter_enabled;
    int32_t pre_amplifier_enabled;
    float pre_amplifier_gain; /* linear factor */
    int32_t echo_canceller_enabled;
    int32_t echo_canceller_mobile_mode;
    int32_t echo_canceller_export_linear_output;
    int32_t echo_canceller_enforce_high_pass;
    int32_t noise_suppression_enabled;
    int32_t noise_suppression_level; /* 0 low, 1 moderate, 2 high, 3 very high */
    int32_t agc1_enabled;
    int32_t agc1_mode; /* 0 adaptive analog, 1 adaptive digital, 2 fixed digital */
    int32_t agc1_target_level_dbfs;
    int32_t agc1_compression_gain_db;
    int32_t agc1_enable_limiter;
    int32_t agc1_analog_enabled;
    int32_t agc1_clipped_level_min;
    int32_t agc1_enable_digital_adaptive;
    int32_t agc2_enabled;
    int32_t agc2_adaptive_enabled;
    float agc2_headroom_db; /* no effect */
    float agc2_max_gain_db; /* no effect */
    float agc2_initial_gain_db; /* no effect */
    float agc2_max_gain_change_db_per_second;
    float agc2_max_output_noise_level_dbfs;
    float agc2_fixed_gain_db;
    int32_t capture_level_adjustment_enabled;
    float capture_pre_gain_factor;
    float capture_post_gain_factor;
    int32_t analog_mic_gain_emulation_enabled; /* no effect */
    int32_t analog_mic_gain_emulation_initial_level; /* 0..255; no effect */
} ApmBridgeConfig;

/* 112 bytes. Each statistic is a flag (1 when the processor reported it) and its value (0 when
 * not); every double lies on an 8-byte boundary. */
typedef struct ApmBridgeStats {
    int32_t voice_detected_valid;
    int32_t voice_detected;
    int32_t echo_return_loss_valid;
    double echo_return_loss; /* dB */
    int32_t echo_return_loss_enhancement_valid;
    double echo_return_loss_enhancement; /* dB */
    int32_t divergent_filter_fraction_valid;
    double divergent_filter_fraction;
    int32_t delay_median_ms_valid;
    int32_t delay_median_ms;
    int32_t delay_standard_deviation_ms_valid;
    int32_t delay_standard_deviation_ms;
    int32_t residual_echo_likelihood_valid;
    double residual_echo_likelihood; /* 0..1 */
    int32_t residual_echo_likelihood_recent_max_valid;
    double residual_echo_likelihood_recent_max;
    int32_t delay_ms_valid;
    int32_t delay_ms;
} ApmBridgeStats;

ApmBridgeConfig ApmBridge_GetDefaultConfig(void);

/* Null for a null or rejected configuration, or when no processor can be made. */
ApmBridge* ApmBridge_Create(const ApmBridgeConfig* config);
/* A null handle is ignored. */
void ApmBridge_Destroy(ApmBridge* handle);
/* A rejected configuration leaves the processor as it was. */
int32_t ApmBridge_ApplyConfig(ApmBridge* handle, const ApmBridgeConfig* config);
int32_t ApmBridge_Initialize(ApmBridge* handle);

/* One capture frame. Source and destination may be the same buffer. The destination always
 * receives the frame, processed or not, when the call succeeds. */
int32_t ApmBridge_ProcessStream_Int16(ApmBridge* handle, const int16_t* source, int32_t input_rate,
                                      size_t input_channels, int32_t output_rate,
                                      size_t output_channels, int16_t* destination);
int32_t ApmBridge_ProcessStream_Float(ApmBridge* handle, const float* const* source,
                                      int32_t input_rate, size_t input_channels,
                                      int32_t output_rate, size_t output_channels,
                                      float* const* destination);
/* One render frame: the echo reference. The destination receives the frame as passed on; where
 * the output format differs from the input, the processor writes it only when it transforms the
 * render frame. */
int32_t ApmBridge_ProcessReverseStream_Int16(ApmBridge* handle, const int16_t* source,
                                             int32_t input_rate, size_t input_channels,
                                             int32_t output_rate, size_t output_channels,
                                             int16_t* destination);
int32_t ApmBridge_ProcessReverseStream_Float(ApmBridge* handle, const float* const* source,
                                             int32_t input_rate, size_t input_channels,
                                             int32_t output_rate, size_t output_channels,
                                             float* const* destination);

/* The delay between a render frame and its echo in the capture, in ms. */
int32_t ApmBridge_SetStreamDelayMs(ApmBridge* handle, int32_t delay_ms);
void ApmBridge_SetStreamAnalogLevel(ApmBridge* handle, int32_t level);
/* 0 for a missing handle. */
int32_t ApmBridge_RecommendedStreamAnalogLevel(ApmBridge* handle);
void ApmBridge_SetStreamKeyPressed(ApmBridge* handle, int32_t pressed);
void ApmBridge_SetOutputWillBeMuted(ApmBridge* handle, int32_t muted);

/* Runtime settings; a missing handle is ignored. The pre-gain is the bridge's own while capture
 * level adjustment is enabled, and otherwise goes to the pre-amplifier, which takes no factor
 * below 1. The post-gain acts only while capture level adjustment is enabled. Gains in dB outside
 * 0..90 are ignored. */
void ApmBridge_SetRuntimeCapturePreGain(ApmBridge* handle, float factor);
void ApmBridge_SetRuntimeCapturePostGain(ApmBridge* handle, float factor);
void ApmBridge_SetRuntimeCaptureFixedPostGain(ApmBridge* handle, float gain_db);
void ApmBridge_SetRuntimeCompressionGainDb(ApmBridge* handle, int32_t gain_db);
void ApmBridge_SetRuntimePlayoutVolumeChange(ApmBridge* handle, int32_t volume);
void ApmBridge_SetRuntimeCaptureOutputUsed(ApmBridge* handle, int32_t used);

/* All zero for a missing handle. */
ApmBridgeStats ApmBridge_GetStatistics(ApmBridge* handle);
/* rate / 100, truncated; the rate is not checked. */
int32_t ApmBridge_GetFrameSize(int32_t sample_rate);

#ifdef __cplusplus
}
#endif
