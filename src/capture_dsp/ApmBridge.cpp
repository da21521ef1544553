// The C interface over one audio processor per handle. The processor lacks capture level
// adjustment, so the bridge scales capture frames itself; everything else is forwarded.

#include "capture_dsp/capture_dsp.h"

#include <modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

// Callers may lay these records out by byte offset, so a field added, removed or moved has to stop
// the build here. Every field takes 4 bytes: pre_amplifier_gain is the sixth, hence 5 × 4 = 20.
static_assert(sizeof(ApmBridgeConfig) == 132);
static_assert(std::is_standard_layout_v<ApmBridgeConfig>);
static_assert(offsetof(ApmBridgeConfig, pre_amplifier_gain) == 20);
static_assert(offsetof(ApmBridgeConfig, agc2_headroom_db) == 88);
static_assert(offsetof(ApmBridgeConfig, capture_level_adjustment_enabled) == 112);
static_assert(offsetof(ApmBridgeConfig, analog_mic_gain_emulation_initial_level) == 128);

// Unlike the configuration, this record has padding: echo_return_loss_valid ends at byte 12, and
// its double starts at 16 after four unused bytes.
static_assert(sizeof(ApmBridgeStats) == 112);
static_assert(offsetof(ApmBridgeStats, echo_return_loss) == 16);
static_assert(offsetof(ApmBridgeStats, echo_return_loss_enhancement) == 32);
static_assert(offsetof(ApmBridgeStats, divergent_filter_fraction) == 48);
static_assert(offsetof(ApmBridgeStats, delay_median_ms) == 60);
static_assert(offsetof(ApmBridgeStats, delay_standard_deviation_ms) == 68);
static_assert(offsetof(ApmBridgeStats, residual_echo_likelihood) == 80);
static_assert(offsetof(ApmBridgeStats, residual_echo_likelihood_recent_max) == 96);
static_assert(offsetof(ApmBridgeStats, delay_ms) == 108);

using webrtc::AudioProcessing;
using webrtc::StreamConfig;

/// Capture gains applied around the processor while capture level adjustment is enabled, and
/// whether the caller asked for the processor's pre-amplifier.
struct LevelAdjustment {
    // Atomic because the runtime setters write these while a capture frame may be reading them.
    // Each is atomic on its own; the four do not change as a group.
    std::atomic<bool> enabled = false;
    std::atomic<float> preGain = 1.0f;
    std::atomic<float> postGain = 1.0f;
    // Records the caller's flag, not the processor's state: toProcessorConfig may switch on a
    // pre-amplifier merely as a placeholder, and a runtime pre-gain must not reach that one.
    std::atomic<bool> preAmplifier = false;
};

struct ApmBridge {
    rtc::scoped_refptr<AudioProcessing> processor;
    LevelAdjustment level;
    // Capture frames that change format and need a pre-gain are scaled into these; they grow to
    // the largest frame seen and are then reused.
    std::mutex captureScratchMutex;
    std::vector<int16_t> scratchInt16;
    std::vector<float> scratchFloat;
    // Points into scratchFloat, so the entries in use are rewritten for each frame that goes
    // through the scratch buffers.
    std::vector<const float*> scratchChannels;
};

namespace {

constexpr int kProcessorMaximumRate = 384000;
constexpr int kEmulatedLevelMaximum = 255;

bool isOn(int32_t flag)
{
    return flag != 0;
}

// Runs before a record reaches the processor, so a rejected one changes nothing. The enumeration
// casts in toProcessorConfig rely on the mode and level ranges checked here.
bool acceptable(const ApmBridgeConfig& record)
{
    const bool rateOk = record.max_internal_rate == 32000 || record.max_internal_rate == 48000;
    // The level counts only while the emulation is on: 300 passes with the flag at 0 and is
    // rejected with it at 1.
    const bool levelOk =
        !isOn(record.analog_mic_gain_emulation_enabled)
        || (record.analog_mic_gain_emulation_initial_level >= 0
            && record.analog_mic_gain_emulation_initial_level <= kEmulatedLevelMaximum);
    // The processor reads these as its own enumerations; a value outside them has no meaning.
    const bool modeOk = record.agc1_mode >= 0 && record.agc1_mode <= 2;
    const bool suppressionOk =
        record.noise_suppression_level >= 0 && record.noise_suppression_level <= 3;
    return rateOk && levelOk && modeOk && suppressionOk;
}

// Starts from the processor's own defaults and overwrites what the record covers. Expects a record
// that passed acceptable(), since the casts check nothing. The capture level factors are left out
// on purpose; takeLevelAdjustment keeps those for the bridge.
AudioProcessing::Config toProcessorConfig(const ApmBridgeConfig& r)
{
    using Config = AudioProcessing::Config;
    Config c;
    c.pipeline.maximum_internal_processing_rate = r.max_internal_rate;
    c.pipeline.multi_channel_render = isOn(r.multi_channel_render);
    c.pipeline.multi_channel_capture = isOn(r.multi_channel_capture);
    c.high_pass_filter.enabled = isOn(r.high_pass_filter_enabled);
    c.pre_amplifier.enabled = isOn(r.pre_amplifier_enabled);
    c.pre_amplifier.fixed_gain_factor = r.pre_amplifier_gain;
    c.echo_canceller.enabled = isOn(r.echo_canceller_enabled);
    c.echo_canceller.mobile_mode = isOn(r.echo_canceller_mobile_mode);
    c.echo_canceller.export_linear_aec_output = isOn(r.echo_canceller_export_linear_output);
    c.echo_canceller.enforce_high_pass_filtering = isOn(r.echo_canceller_enforce_high_pass);
    c.noise_suppression.enabled = isOn(r.noise_suppression_enabled);
    c.noise_suppression.level =
        static_cast<Config::NoiseSuppression::Level>(r.noise_suppression_level);
    auto& agc1 = c.gain_controller1;
    agc1.enabled = isOn(r.agc1_enabled);
    agc1.mode = static_cast<Config::GainController1::Mode>(r.agc1_mode);
    agc1.target_level_dbfs = r.agc1_target_level_dbfs;
    agc1.compression_gain_db = r.agc1_compression_gain_db;
    agc1.enable_limiter = isOn(r.agc1_enable_limiter);
    agc1.analog_gain_controller.enabled = isOn(r.agc1_analog_enabled);
    agc1.analog_gain_controller.clipped_level_min = r.agc1_clipped_level_min;
    agc1.analog_gain_controller.enable_digital_adaptive = isOn(r.agc1_enable_digital_adaptive);
    auto& agc2 = c.gain_controller2;
    agc2.enabled = isOn(r.agc2_enabled);
    agc2.adaptive_digital.enabled = isOn(r.agc2_adaptive_enabled);
    agc2.adaptive_digital.max_gain_change_db_per_second = r.agc2_max_gain_change_db_per_second;
    agc2.adaptive_digital.max_output_noise_level_dbfs = r.agc2_max_output_noise_level_dbfs;
    agc2.fixed_digital.gain_db = r.agc2_fixed_gain_db;
    // With no stage to run, the processor takes a shortcut that leaves the destination unwritten
    // when the frame changes rate or channels. A pre-amplifier at factor 1 keeps it on the path
    // that always delivers the frame, and changes no sample.
    const bool anyStage = c.high_pass_filter.enabled || c.pre_amplifier.enabled
                          || c.echo_canceller.enabled || c.noise_suppression.enabled || agc1.enabled
                          || agc2.enabled;
    if (!anyStage) {
        c.pre_amplifier.enabled = true;
        c.pre_amplifier.fixed_gain_factor = 1.0f;
    }
    return c;
}

// Replaces any gain set at run time with the record's. The factors are stored before `enabled`,
// and captureGains reads `enabled` first, so a frame that sees the adjustment newly switched on
// cannot pick up the factors from before this call.
void takeLevelAdjustment(LevelAdjustment& level, const ApmBridgeConfig& r)
{
    level.preGain = r.capture_pre_gain_factor;
    level.postGain = r.capture_post_gain_factor;
    level.enabled = isOn(r.capture_level_adjustment_enabled);
    level.preAmplifier = isOn(r.pre_amplifier_enabled);
}

// Folds a missing handle and a missing processor into one null, so that an export needs a single
// check.
AudioProcessing* processorOf(ApmBridge* handle)
{
    return handle ? handle->processor.get() : nullptr;
}

/// The frame of every export: no exception leaves the library.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept
{
    // Even std::bad_alloc from a growing scratch buffer ends here as the failure value. Since the
    // function is noexcept, an exception that got past the handler would terminate the program.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// For exports that return nothing: a failure is dropped, because there is no result to carry it.
template <typename Body>
void guarded(Body body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

// A stream whose frame the bridge may touch itself; anything else goes to the processor as it
// is, which rejects it before reading.
bool sizeable(const StreamConfig& stream)
{
    // These bounds make the frame length usable for the bridge's own loops: the highest rate
    // allowed gives 384000 / 100 = 3840 samples per channel.
    return stream.sample_rate_hz() > 0 && stream.sample_rate_hz() <= kProcessorMaximumRate
           && stream.num_channels() > 0;
}

// Equal rate and channel count mean equal frame length, which is what lets the destination hold
// the whole input frame.
bool sameFormat(const StreamConfig& a, const StreamConfig& b)
{
    return a.sample_rate_hz() == b.sample_rate_hz() && a.num_channels() == b.num_channels();
}

// The clamp has to come before the cast, as converting a float outside the int16 range is
// undefined. 20000 at gain 2 gives 40000 and is stored as 32767. In the default rounding mode
// halves go to the even neighbour, so 2.5 becomes 2.
int16_t saturated(float value)
{
    return static_cast<int16_t>(std::clamp(std::nearbyint(value), -32768.0f, 32767.0f));
}

void scaleInto(const int16_t* from, int16_t* to, std::size_t count, float gain)
{
    // At gain 1 the samples are copied bit for bit, without a trip through float, and a frame
    // already in place costs nothing. memmove rather than memcpy, because the caller's buffers may
    // overlap.
    if (gain == 1.0f) {
        if (from != to)
            std::memmove(to, from, count * sizeof(int16_t));
        return;
    }
    // Each sample is read before its own slot is written, so scaling in place works.
    for (std::size_t i = 0; i < count; ++i)
        to[i] = saturated(float(from[i]) * gain);
}

// Float samples are not limited: 0.8 at gain 2 is passed on as 1.6. Here the gain applies to one
// channel at a time, as each has its own buffer.
void scaleInto(const float* from, float* to, std::size_t count, float gain)
{
    if (gain == 1.0f) {
        if (from != to)
            std::memmove(to, from, count * sizeof(float));
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i] * gain;
}

struct Gains {
    float pre = 1.0f;
    float post = 1.0f;
};

// Takes both factors at the start of a frame, so a setter called during processing affects the
// next frame, not the end of this one. A disabled adjustment yields 1 and 1, which scaleInto and
// the callers treat as nothing to do.
Gains captureGains(const LevelAdjustment& level)
{
    if (!level.enabled)
        return {};
    return {level.preGain, level.postGain};
}

// Where the format stays, the frame is moved into the destination first and processed there in
// place, so that the destination holds the frame whatever the processor does with it.
int captureInt16(ApmBridge& bridge, const int16_t* source, const StreamConfig& in,
                 const StreamConfig& out, int16_t* destination)
{
    const Gains gains = captureGains(bridge.level);
    const int16_t* feed = source;
    std::unique_lock<std::mutex> scratchLock;
    // With equal formats the pre-gain is applied on the way into the destination. Otherwise the
    // destination may be too small for the input: 48 kHz mono brings 480 samples, while a 16 kHz
    // output holds 160. The source is the caller's and const, so scaling then needs the scratch
    // buffer; without a pre-gain the source is fed directly.
    if (sizeable(in) && sameFormat(in, out)) {
        scaleInto(source, destination, in.num_samples(), gains.pre);
        feed = destination;
    } else if (sizeable(in) && gains.pre != 1.0f) {
        // Held until the function returns, not just while scaling, because `feed` points into the
        // scratch buffer throughout ProcessStream.
        scratchLock = std::unique_lock(bridge.captureScratchMutex);
        // Taking the larger size means the buffer never shrinks: after a frame of 960 samples, one
        // of 480 leaves it at 960 and allocates nothing.
        bridge.scratchInt16.resize(std::max(bridge.scratchInt16.size(), in.num_samples()));
        scaleInto(source, bridge.scratchInt16.data(), in.num_samples(), gains.pre);
        feed = bridge.scratchInt16.data();
    }
    const int result = bridge.processor->ProcessStream(feed, in, out, destination);
    // Sized by the output format, which is what the destination now holds. Any result other than
    // kNoError is returned with the destination left as the processor left it.
    if (result == AudioProcessing::kNoError && gains.post != 1.0f)
        scaleInto(destination, destination, out.num_samples(), gains.post);
    return result;
}

int captureFloat(ApmBridge& bridge, const float* const* source, const StreamConfig& in,
                 const StreamConfig& out, float* const* destination)
{
    const Gains gains = captureGains(bridge.level);
    const float* const* feed = source;
    std::unique_lock<std::mutex> scratchLock;
    // The same three cases as captureInt16, channel by channel, since float frames are one pointer
    // per channel.
    if (sizeable(in) && sameFormat(in, out)) {
        for (std::size_t c = 0; c < in.num_channels(); ++c)
            scaleInto(source[c], destination[c], in.num_frames(), gains.pre);
        feed = destination;
    } else if (sizeable(in) && gains.pre != 1.0f) {
        scratchLock = std::unique_lock(bridge.captureScratchMutex);
        auto& samples = bridge.scratchFloat;
        // Must come before channel addresses are taken, because growing the vector can move its
        // storage.
        samples.resize(std::max(samples.size(), in.num_samples()));
        bridge.scratchChannels.resize(std::max(bridge.scratchChannels.size(), in.num_channels()));
        for (std::size_t c = 0; c < in.num_channels(); ++c) {
            // Channels lie one after another: in a 48 kHz stereo frame channel 0 starts at 0 and
            // channel 1 at 480, filling the 960 samples reserved above.
            float* channel = samples.data() + c * in.num_frames();
            scaleInto(source[c], channel, in.num_frames(), gains.pre);
            bridge.scratchChannels[c] = channel;
        }
        feed = bridge.scratchChannels.data();
    }
    const int result = bridge.processor->ProcessStream(feed, in, out, destination);
    if (result == AudioProcessing::kNoError && gains.post != 1.0f) {
        // Walks the output's channels, whose number and length may differ from the input's.
        for (std::size_t c = 0; c < out.num_channels(); ++c)
            scaleInto(destination[c], destination[c], out.num_frames(), gains.post);
    }
    return result;
}

// Gain 1 makes scaleInto a plain copy, so with equal formats the destination holds the frame even
// if the processor only analyses it. No scratch buffer is involved, so render calls never wait for
// the capture mutex.
int renderInt16(AudioProcessing& processor, const int16_t* source, const StreamConfig& in,
                const StreamConfig& out, int16_t* destination)
{
    if (sizeable(in) && sameFormat(in, out)) {
        scaleInto(source, destination, in.num_samples(), 1.0f);
        source = destination;
    }
    return processor.ProcessReverseStream(source, in, out, destination);
}

int renderFloat(AudioProcessing& processor, const float* const* source, const StreamConfig& in,
                const StreamConfig& out, float* const* destination)
{
    // Copies each channel first, for the same reason as in renderInt16; with differing formats the
    // processor gets the caller's source and destination unchanged.
    if (sizeable(in) && sameFormat(in, out)) {
        for (std::size_t c = 0; c < in.num_channels(); ++c)
            scaleInto(source[c], destination[c], in.num_frames(), 1.0f);
        source = destination;
    }
    return processor.ProcessReverseStream(source, in, out, destination);
}

// Written as two positive comparisons so that NaN fails and is refused along with values out of
// range.
bool withinDbRange(float gainDb)
{
    return gainDb >= 0.0f && gainDb <= 90.0f;
}

// Splits an optional into a flag and a value a C caller can read, so a reported zero differs from
// no report: voice_detected false gives 1 and 0, an absent one 0 and 0. The cast also turns bool
// into int32_t.
template <typename T>
void flatten(const absl::optional<T>& value, int32_t& valid, auto& out)
{
    valid = value.has_value() ? 1 : 0;
    out = value.has_value() ? static_cast<std::remove_reference_t<decltype(out)>>(*value) : 0;
}

} // namespace

extern "C" {

ApmBridgeConfig ApmBridge_GetDefaultConfig(void)
{
    // Zeroing leaves every stage switched off; the values below only say how a stage behaves once
    // its own flag is set. Applied unchanged, this record therefore runs nothing but
    // toProcessorConfig's pre-amplifier at factor 1.
    ApmBridgeConfig c{};
    c.max_internal_rate = 32000;
    c.pre_amplifier_gain = 1.0f;
    c.echo_canceller_enforce_high_pass = 1;
    c.noise_suppression_level = 1;
    c.agc1_mode = 0;
    c.agc1_target_level_dbfs = 3;
    c.agc1_compression_gain_db = 9;
    c.agc1_enable_limiter = 1;
    c.agc1_analog_enabled = 1;
    c.agc1_clipped_level_min = 70;
    c.agc1_enable_digital_adaptive = 1;
    c.agc2_headroom_db = 5.0f;
    c.agc2_max_gain_db = 50.0f;
    c.agc2_initial_gain_db = 15.0f;
    c.agc2_max_gain_change_db_per_second = 6.0f;
    c.agc2_max_output_noise_level_dbfs = -50.0f;
    c.agc2_fixed_gain_db = 0.0f;
    c.capture_pre_gain_factor = 1.0f;
    c.capture_post_gain_factor = 1.0f;
    c.analog_mic_gain_emulation_initial_level = 255;
    return c;
}

ApmBridge* ApmBridge_Create(const ApmBridgeConfig* config)
{
    // The null test has to come first, as acceptable() reads through the reference.
    if (!config || !acceptable(*config))
        return nullptr;
    return guarded<ApmBridge*>(nullptr, [&]() -> ApmBridge* {
        rtc::scoped_refptr<AudioProcessing> processor(webrtc::AudioProcessingBuilder().Create());
        if (!processor)
            return nullptr;
        // Configured before a handle exists, so no caller can reach a processor that still has its
        // default settings.
        processor->ApplyConfig(toProcessorConfig(*config));
        // If this allocation throws, the smart pointer releases the processor and the caller gets
        // null. The steps after it must not throw, because the raw handle would then be lost.
        auto* handle = new ApmBridge;
        handle->processor = std::move(processor);
        takeLevelAdjustment(handle->level, *config);
        return handle;
    });
}

void ApmBridge_Destroy(ApmBridge* handle)
{
    guarded([&] {
        if (!handle)
            return;
        // Drops the bridge's reference to the processor while the scratch buffers and the mutex
        // still exist; plain member destruction would take those first.
        handle->processor = nullptr;
        delete handle;
    });
}

int32_t ApmBridge_ApplyConfig(ApmBridge* handle, const ApmBridgeConfig* config)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor || !config)
        return APM_BRIDGE_NULL_POINTER;
    if (!acceptable(*config))
        return APM_BRIDGE_BAD_PARAMETER;
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError, [&] {
        // The gains follow the processor's configuration, so if ApplyConfig throws, the bridge
        // keeps its former ones.
        processor->ApplyConfig(toProcessorConfig(*config));
        takeLevelAdjustment(handle->level, *config);
        return AudioProcessing::kNoError;
    });
}

int32_t ApmBridge_Initialize(ApmBridge* handle)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor)
        return APM_BRIDGE_NULL_POINTER;
    // Reinitialises the processor alone; the bridge's gains and scratch buffers stay as they are.
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError,
                            [&] { return processor->Initialize(); });
}

int32_t ApmBridge_ProcessStream_Int16(ApmBridge* handle, const int16_t* source, int32_t input_rate,
                                      size_t input_channels, int32_t output_rate,
                                      size_t output_channels, int16_t* destination)
{
    // Only pointers are checked here. Rates and channel counts go on unchecked, and the
    // processor's verdict on them is returned as the result.
    if (!processorOf(handle) || !source || !destination)
        return APM_BRIDGE_NULL_POINTER;
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError, [&] {
        return captureInt16(*handle, source, StreamConfig(input_rate, input_channels),
                            StreamConfig(output_rate, output_channels), destination);
    });
}

int32_t ApmBridge_ProcessStream_Float(ApmBridge* handle, const float* const* source,
                                      int32_t input_rate, size_t input_channels,
                                      int32_t output_rate, size_t output_channels,
                                      float* const* destination)
{
    // Tests the outer arrays only; the caller must supply a valid pointer for each channel in
    // both.
    if (!processorOf(handle) || !source || !destination)
        return APM_BRIDGE_NULL_POINTER;
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError, [&] {
        return captureFloat(*handle, source, StreamConfig(input_rate, input_channels),
                            StreamConfig(output_rate, output_channels), destination);
    });
}

int32_t ApmBridge_ProcessReverseStream_Int16(ApmBridge* handle, const int16_t* source,
                                             int32_t input_rate, size_t input_channels,
                                             int32_t output_rate, size_t output_channels,
                                             int16_t* destination)
{
    // Takes the processor alone out of the handle: the render side touches none of the bridge's
    // gains or scratch buffers, which is why it can run beside the capture side.
    AudioProcessing* processor = processorOf(handle);
    if (!processor || !source || !destination)
        return APM_BRIDGE_NULL_POINTER;
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError, [&] {
        return renderInt16(*processor, source, StreamConfig(input_rate, input_channels),
                           StreamConfig(output_rate, output_channels), destination);
    });
}

int32_t ApmBridge_ProcessReverseStream_Float(ApmBridge* handle, const float* const* source,
                                             int32_t input_rate, size_t input_channels,
                                             int32_t output_rate, size_t output_channels,
                                             float* const* destination)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor || !source || !destination)
        return APM_BRIDGE_NULL_POINTER;
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError, [&] {
        return renderFloat(*processor, source, StreamConfig(input_rate, input_channels),
                           StreamConfig(output_rate, output_channels), destination);
    });
}

int32_t ApmBridge_SetStreamDelayMs(ApmBridge* handle, int32_t delay_ms)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor)
        return APM_BRIDGE_NULL_POINTER;
    // The processor's own code is returned, so a warning about the delay reaches the caller as a
    // non-zero result.
    return guarded<int32_t>(AudioProcessing::kUnspecifiedError,
                            [&] { return processor->set_stream_delay_ms(delay_ms); });
}

void ApmBridge_SetStreamAnalogLevel(ApmBridge* handle, int32_t level)
{
    if (AudioProcessing* processor = processorOf(handle))
        guarded([&] { processor->set_stream_analog_level(level); });
}

int32_t ApmBridge_RecommendedStreamAnalogLevel(ApmBridge* handle)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor)
        return 0;
    // An exception also yields 0, so the caller cannot tell a failure from a recommended level of
    // 0.
    return guarded<int32_t>(0, [&] { return processor->recommended_stream_analog_level(); });
}

void ApmBridge_SetStreamKeyPressed(ApmBridge* handle, int32_t pressed)
{
    if (AudioProcessing* processor = processorOf(handle))
        guarded([&] { processor->set_stream_key_pressed(isOn(pressed)); });
}

void ApmBridge_SetOutputWillBeMuted(ApmBridge* handle, int32_t muted)
{
    if (AudioProcessing* processor = processorOf(handle))
        guarded([&] { processor->set_output_will_be_muted(isOn(muted)); });
}

void ApmBridge_SetRuntimeCapturePreGain(ApmBridge* handle, float factor)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor)
        return;
    // While the bridge does the scaling, the factor is simply stored and used from the next
    // capture frame on, so 0.5 attenuates. With the adjustment off, the same 0.5 is ignored, and
    // 2.0 goes to the pre-amplifier if the caller's configuration enabled it.
    if (handle->level.enabled) {
        handle->level.preGain = factor;
        return;
    }
    // The pre-amplifier only amplifies.
    if (handle->level.preAmplifier && factor >= 1.0f && std::isfinite(factor)) {
        guarded([&] {
            processor->SetRuntimeSetting(
                AudioProcessing::RuntimeSetting::CreateCapturePreGain(factor));
        });
    }
}

void ApmBridge_SetRuntimeCapturePostGain(ApmBridge* handle, float factor)
{
    // A factor that arrives while the adjustment is off is dropped, not kept for later; switching
    // the adjustment on takes the factors from the configuration record.
    if (processorOf(handle) && handle->level.enabled)
        handle->level.postGain = factor;
}

void ApmBridge_SetRuntimeCaptureFixedPostGain(ApmBridge* handle, float gain_db)
{
    AudioProcessing* processor = processorOf(handle);
    if (!processor || !withinDbRange(gain_db))
        return;
    guarded([&] {
        processor->SetRuntimeSetting(
            AudioProcessing::RuntimeSetting::CreateCaptureFixedPostGain(gain_db));
    });
}

void ApmBridge_SetRuntimeCompressionGainDb(ApmBridge* handle, int32_t gain_db)
{
    AudioProcessing* processor = processorOf(handle);
    // Both ends are allowed: 0 and 90 go through, -1 and 91 are silently ignored.
    if (!processor || gain_db < 0 || gain_db > 90)
        return;
    guarded([&] {
        processor->SetRuntimeSetting(
            AudioProcessing::RuntimeSetting::CreateCompressionGainDb(gain_db));
    });
}

void ApmBridge_SetRuntimePlayoutVolumeChange(ApmBridge* handle, int32_t volume)
{
    // The volume is forwarded as given, with no range check of the bridge's own.
    if (AudioProcessing* processor = processorOf(handle)) {
        guarded([&] {
            processor->SetRuntimeSetting(
                AudioProcessing::RuntimeSetting::CreatePlayoutVolumeChange(volume));
        });
    }
}

void ApmBridge_SetRuntimeCaptureOutputUsed(ApmBridge* handle, int32_t used)
{
    if (AudioProcessing* processor = processorOf(handle)) {
        guarded([&] {
            processor->SetRuntimeSetting(
                AudioProcessing::RuntimeSetting::CreateCaptureOutputUsedSetting(isOn(used)));
        });
    }
}

ApmBridgeStats ApmBridge_GetStatistics(ApmBridge* handle)
{
    ApmBridgeStats s;
    // Clears the padding along with the fields, and supplies the answer for a missing handle or
    // for a GetStatistics call that throws.
    std::memset(&s, 0, sizeof s);
    AudioProcessing* processor = processorOf(handle);
    if (!processor)
        return s;
    guarded([&] {
        // One snapshot feeds all the fields, so they belong to the same moment.
        const webrtc::AudioProcessingStats m = processor->GetStatistics();
        flatten(m.voice_detected, s.voice_detected_valid, s.voice_detected);
        flatten(m.echo_return_loss, s.echo_return_loss_valid, s.echo_return_loss);
        flatten(m.echo_return_loss_enhancement, s.echo_return_loss_enhancement_valid,
                s.echo_return_loss_enhancement);
        flatten(m.divergent_filter_fraction, s.divergent_filter_fraction_valid,
                s.divergent_filter_fraction);
        flatten(m.delay_median_ms, s.delay_median_ms_valid, s.delay_median_ms);
        flatten(m.delay_standard_deviation_ms, s.delay_standard_deviation_ms_valid,
                s.delay_standard_deviation_ms);
        flatten(m.residual_echo_likelihood, s.residual_echo_likelihood_valid,
                s.residual_echo_likelihood);
        flatten(m.residual_echo_likelihood_recent_max, s.residual_echo_likelihood_recent_max_valid,
                s.residual_echo_likelihood_recent_max);
        flatten(m.delay_ms, s.delay_ms_valid, s.delay_ms);
    });
    return s;
}

int32_t ApmBridge_GetFrameSize(int32_t sample_rate)
{
    // Integer division: 48000 gives 480 and 44100 gives 441, but 11025 gives 110, dropping the
    // remainder.
    return sample_rate / 100;
}

} // extern "C"
