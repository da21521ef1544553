/*
 * Removes echo from 16-bit capture audio by feeding one canceller handle from two sides: loopback
 * audio, mixed down to mono floats, as the reference, and microphone frames that are cleaned in
 * place. The handle is created by the first successful start and survives stop until destruction.
 * Both sides work in 10 ms frames, but the reference keeps its remainder in m_reverse for the next
 * chunk. Because the loopback callback fills m_reverse, the other methods stop the loopback before
 * they clear it. The stream delay starts from a fixed value and then follows the canceller's
 * estimate.
 */
#include "audio/capture/WebRtcApmCapture.h"

#include "audio/capture/CaptureDspLibrary.h"
#include "audio/capture/LoopbackCapture.h"
#include "audio/capture/VoiceLevel.h"
#include "core/log/Log.h"

#include <algorithm>

namespace {
constexpr const char* kTag = "AudioCapture";
constexpr int kInitialDelayMs = 100;
constexpr int kMaxAdoptedDelayMs = 500;
// Counts successfully processed 10 ms capture frames, so the estimate is looked at after about one
// second of cleaned audio.
constexpr int kFramesPerStats = 100;
/// The reference kept while the canceller refuses it, in seconds of the mix rate.
constexpr int kMaxReverseSeconds = 1;
/// Room for a second of reference at the highest common mix rate, made once.
constexpr std::size_t kReverseReserve = 2 * 48000;
constexpr int kMinReferenceRate = 8000;
}

WebRtcApmCapture::WebRtcApmCapture(const QAudioFormat& format, QObject* parent)
    : QObject(parent)
    , m_format(format)
    , m_loopback(new LoopbackCapture(this))
{
    m_reverse.reserve(kReverseReserve);
    // A direct connection runs the slot on the thread that emits, so the reference does not wait
    // for the GUI event loop.
    connect(m_loopback, &LoopbackCapture::dataReady, this, &WebRtcApmCapture::onLoopbackData,
            Qt::DirectConnection);
}

WebRtcApmCapture::~WebRtcApmCapture()
{
    // The loopback goes first, because its callback uses both m_reverse and the handle destroyed
    // below.
    m_loopback->stop();
    m_reverse.clear();
    if (m_bridge)
        m_dsp->destroy(m_bridge);
}

int WebRtcApmCapture::bytesPerSample(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 4;
    default:
        return 0;
    }
}

// Called while active, this is a full restart. A failure leaves m_active false and the reason in
// m_errorText. If only the loopback fails, the handle is kept and the next attempt skips its
// creation.
bool WebRtcApmCapture::start()
{
    m_errorText.clear();
    if (m_active)
        stop();
    m_detector.reset();
    if (!m_bridge) {
        m_dsp = CaptureDspLibrary::get();
        if (!m_dsp) {
            // No library gives no handle: the same failure, its cause logged by the loader.
            writeLog(LogError, kTag, "WebRTC APM 创建失败");
            m_errorText = QStringLiteral("WebRTC APM 创建失败");
            return false;
        }
        ApmBridgeConfig config = m_dsp->defaultConfig();
        config.echo_canceller_enabled = 1;
        config.noise_suppression_enabled = 0;
        config.high_pass_filter_enabled = 0;
        m_bridge = m_dsp->create(&config);
        if (!m_bridge) {
            writeLog(LogError, kTag, "WebRTC APM 创建失败");
            m_errorText = QStringLiteral("WebRTC APM 创建失败");
            return false;
        }
        writeLog(LogInfo, kTag, "WebRTC APM 创建成功");
    }
    // The handle must exist by now: chunks can arrive as soon as the loopback runs, and
    // onLoopbackData discards them while m_bridge is null.
    if (!m_loopback->start()) {
        m_errorText = QStringLiteral("WASAPI Loopback 捕获启动失败");
        writeLog(LogError, kTag, "WASAPI Loopback 捕获启动失败，AEC 将无回声参考");
        m_loopback->stop();
        m_reverse.clear();
        return false;
    }
    resetDelay("AEC 初始 stream delay = %d ms, ret=%d");
    m_active = true;
    return true;
}

void WebRtcApmCapture::stop()
{
    m_active = false;
    m_loopback->stop();
    m_reverse.clear();
}

void WebRtcApmCapture::restartReference()
{
    if (!m_active)
        return;
    m_loopback->stop();
    // Leftover samples of the previous output must not share a frame with the new one, whose
    // sample rate may differ.
    m_reverse.clear();
    if (!m_loopback->start()) {
        writeLog(LogError, kTag, "输出设备切换后重启 WASAPI Loopback 失败，AEC 将无回声参考");
        return;
    }
    if (m_bridge)
        resetDelay("输出设备切换后已重绑 WASAPI Loopback，重置 AEC stream delay = %d ms, ret=%d");
}

// `line` is a printf format that must take two ints, the delay and then the call's result. A
// handle must exist. Zeroing the frame count gives the canceller another hundred frames before its
// estimate is read.
void WebRtcApmCapture::resetDelay(const char* line)
{
    m_streamDelayMs = kInitialDelayMs;
    m_framesSinceStats = 0;
    const int result = m_dsp->setStreamDelayMs(m_bridge, m_streamDelayMs);
    writeLog(LogInfo, kTag, line, m_streamDelayMs, result);
}

void WebRtcApmCapture::processCapture(QByteArray& pcm)
{
    if (pcm.isEmpty())
        return;
    // Runs before the frames are rewritten, so the detector gets the signal as captured, even when
    // no handle exists.
    m_detector.process(samplesOf(pcm.constData(), pcm.size()).data(),
                       static_cast<int>(pcm.size() / 2));
    if (!m_bridge)
        return;
    const int channels = m_format.channelCount();
    const int width = bytesPerSample(m_format.sampleFormat());
    const int rate = m_format.sampleRate();
    if (channels < 1 || width < 1)
        return;
    // Samples in 10 ms over all channels: 1 * (16000 / 100) = 160. A buffer of 700 samples then
    // gives four frames and leaves 60 samples untouched.
    const int frame = channels * (rate / 100);
    if (frame < 1)
        return;
    const qsizetype total = pcm.size() / width;
    // The non-const data() detaches a shared QByteArray, so other copies of this buffer keep the
    // uncleaned audio.
    auto* samples = reinterpret_cast<std::int16_t*>(pcm.data());
    for (qsizetype at = 0; at + frame <= total; at += frame) {
        // Set again before each frame. A refusal is only logged, and the frame is processed all
        // the same.
        const int delayResult = m_dsp->setStreamDelayMs(m_bridge, m_streamDelayMs);
        if (delayResult != 0)
            writeLog(LogDebug, kTag, "ApmBridge_SetStreamDelayMs 失败 ret=%d, delayMs=%d",
                     delayResult, m_streamDelayMs);
        const int result =
            m_dsp->processStreamInt16(m_bridge, samples + at, rate, static_cast<size_t>(channels),
                                      rate, static_cast<size_t>(channels), samples + at);
        if (result != 0) {
            writeLog(LogWarning, kTag, "APM ProcessStream 失败, 错误码:%d", result);
            // Earlier frames of this buffer stay cleaned; the later ones are left as captured.
            break;
        }
        ++m_framesSinceStats;
    }
    followDelayEstimate();
}

void WebRtcApmCapture::followDelayEstimate()
{
    if (m_framesSinceStats < kFramesPerStats)
        return;
    // Reset before the estimate is checked, so an unusable one is not asked for again until
    // another hundred frames have passed.
    m_framesSinceStats = 0;
    const ApmBridgeStats stats = m_dsp->statistics(m_bridge);
    // Only 1 to 500 ms is adopted; otherwise the delay in use stays.
    if (!stats.delay_ms_valid || stats.delay_ms < 1 || stats.delay_ms > kMaxAdoptedDelayMs)
        return;
    writeLog(LogDebug, kTag,
             "AEC stream delay 反馈更新: %d ms -> %d ms (ERLE=%.1f dB, "
             "residual_echo_likelihood=%.2f)",
             m_streamDelayMs, stats.delay_ms,
             stats.echo_return_loss_enhancement_valid ? stats.echo_return_loss_enhancement : 0.0,
             stats.residual_echo_likelihood_valid ? stats.residual_echo_likelihood : 0.0);
    m_streamDelayMs = stats.delay_ms;
}

void WebRtcApmCapture::onLoopbackData(const QByteArray& data, int sampleRate, int channels)
{
    if (!m_bridge)
        return;
    if (channels <= 0) {
        writeLog(LogWarning, kTag,
                 "onLoopbackData: 非法 channels=%d, 丢弃 chunk (bytes=%lld, sampleRate=%d)",
                 channels, static_cast<long long>(data.size()), sampleRate);
        return;
    }
    // A sample is a 4-byte float, and the division drops an incomplete last frame: 3844 stereo
    // bytes give 480 frames and 4 ignored bytes.
    const qsizetype frames = data.size() / (qsizetype(channels) * 4);
    if (frames <= 0) {
        writeLog(LogDebug, kTag,
                 "onLoopbackData: 空 chunk 忽略 (bytes=%lld, channels=%d, sampleRate=%d)",
                 static_cast<long long>(data.size()), channels, sampleRate);
        return;
    }
    const auto* mix = reinterpret_cast<const float*>(data.constData());
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += mix[f * channels + c];
        // Averaging keeps the mix within the range of its inputs: 0.8 and 0.4 become 0.6, where
        // the plain sum would be 1.2.
        m_reverse.push_back(channels == 1 ? sum : sum / static_cast<float>(channels));
    }
    const int frameSize = sampleRate / 100;
    // Below 8 kHz the canceller's resampler aborts the process rather than refuse the frame.
    if (frameSize <= 0 || sampleRate < kMinReferenceRate) {
        writeLog(LogWarning, kTag,
                 "onLoopbackData: loopback 采样率异常 sampleRate=%d, 丢弃累积 %zu 个样本",
                 sampleRate, m_reverse.size());
        m_reverse.clear();
        return;
    }
    // Marks how far the front of m_reverse is used up, so the vector is shifted once at the end
    // and not for each frame.
    std::size_t consumed = 0;
    const size_t channelsOut = static_cast<size_t>(m_format.channelCount());
    while (m_reverse.size() - consumed >= static_cast<std::size_t>(frameSize)) {
        float* frame = m_reverse.data() + consumed;
        const int result = m_dsp->processReverseStreamFloat(
            m_bridge, &frame, sampleRate, channelsOut, sampleRate, channelsOut, &frame);
        if (result != 0) {
            writeLog(LogWarning, kTag,
                     "APM ProcessReverseStream 失败 ret=%d, sampleRate=%d, frameSize=%d", result,
                     sampleRate, frameSize);
            // The refused frame is not counted as consumed, so it is offered again with the next
            // chunk unless the limit below drops it.
            break;
        }
        consumed += static_cast<std::size_t>(frameSize);
    }
    // A canceller that keeps refusing the reference must not grow it without end: the oldest
    // audio beyond one second goes, as it could no longer line up with the capture anyway.
    const std::size_t limit = static_cast<std::size_t>(sampleRate) * kMaxReverseSeconds;
    // At 48000 Hz the limit is 48000 samples; with 48480 left, the oldest 480 are dropped too.
    const std::size_t left = m_reverse.size() - consumed;
    if (left > limit)
        consumed += left - limit;
    m_reverse.erase(m_reverse.begin(), m_reverse.begin() + static_cast<std::ptrdiff_t>(consumed));
}
