#include "audio/capture/WasapiCommCapture.h"

#include "audio/capture/VoiceLevel.h"
#include "core/log/Log.h"
#include "platform/AudioCapture.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kTag = "WasapiCommCapture";
constexpr int kBlockSamples = 160;
constexpr qsizetype kBlockBytes = kBlockSamples * 2;
constexpr qsizetype kMaxPendingBytes = 160000;
constexpr auto kWaitInterval = 100ms;
constexpr auto kNoDataWarning = 3s;
constexpr int kBlocksPerReport = 100;
constexpr double kOverThreshold = 0.01;
constexpr double kPlaybackPeak = 0.005;
/// The result a lookup of a missing endpoint gives, for the fallback line.
constexpr unsigned long kNotFound = 0x80070490UL;
/// The result of asking a stream for a control it does not offer.
constexpr unsigned long kNoInterface = 0x80004002UL;

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

/// "text (why)", the form of every open failure.
QString withReason(const char* text, const std::string& reason)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text), QString::fromStdString(reason));
}

AudioEndpointInfo infoOf(const platform::AudioCaptureEndpoint& endpoint)
{
    const QString name = QString::fromStdString(endpoint.name).trimmed();
    return {QString::fromStdString(endpoint.id), name,
            endpointAdapter(name, QString::fromStdString(endpoint.adapter))};
}

// The endpoint asked for, else the system's default; `role` names it in the log.
std::optional<platform::AudioCaptureEndpoint>
findEndpointOrDefault(platform::AudioCapture::Direction direction, const QString& wantedId,
                      const char* role)
{
    std::optional<platform::AudioCaptureEndpoint> endpoint;
    if (!wantedId.isEmpty()) {
        endpoint = platform::AudioCapture::findEndpoint(direction, wantedId.toStdString());
        if (!endpoint)
            writeLog(LogWarning, kTag, "按端点 ID 获取%s设备失败 (hr=0x%08lx)，回退系统默认设备",
                     role, kNotFound);
    }
    if (!endpoint)
        endpoint = platform::AudioCapture::findEndpoint(direction, {});
    return endpoint;
}

// The output whose sound is cancelled: the one asked for, else the system's default.
std::optional<platform::AudioCaptureEndpoint> findReferenceOutput(const QString& wantedId)
{
    return findEndpointOrDefault(platform::AudioCapture::Direction::Output, wantedId, "参考播放");
}

/// Residual echo per second and per run, from the microphone blocks and the peaks that the
/// render and capture sides showed while they were captured.
struct AecMetrics {
    int blocks = 0;
    double sumMeanSquares = 0;
    int overThreshold = 0;
    double maxRms = 0;
    float maxRenderPeak = 0;
    float maxMicPeak = 0;
    int playbackBlocks = 0;
    double playbackRenderSquares = 0;
    double playbackMicSquares = 0;
    double playbackMeanSquares = 0;
    int playbackOverThreshold = 0;

    qint64 runPlaybackBlocks = 0;
    double runPlaybackMeanSquares = 0;
    double runPlaybackRenderSquares = 0;
    qint64 runPlaybackOver = 0;
    qint64 runQuietBlocks = 0;
    double runQuietMeanSquares = 0;
    qint64 runQuietOver = 0;

    void add(std::span<const std::int16_t> block, float render, float mic)
    {
        const double rms = rmsOf(block);
        const double meanSquare = rms * rms;
        const bool over = rms >= kOverThreshold;
        ++blocks;
        sumMeanSquares += meanSquare;
        maxRms = std::max(maxRms, rms);
        overThreshold += over;
        maxRenderPeak = std::max(maxRenderPeak, render);
        maxMicPeak = std::max(maxMicPeak, mic);
        if (render >= kPlaybackPeak) {
            ++playbackBlocks;
            playbackRenderSquares += double(render) * render;
            playbackMicSquares += double(mic) * mic;
            playbackMeanSquares += meanSquare;
            playbackOverThreshold += over;
            ++runPlaybackBlocks;
            runPlaybackMeanSquares += meanSquare;
            runPlaybackRenderSquares += double(render) * render;
            runPlaybackOver += over;
        } else {
            ++runQuietBlocks;
            runQuietMeanSquares += meanSquare;
            runQuietOver += over;
        }
        if (blocks >= kBlocksPerReport)
            reportSecond();
    }

    void reportSecond()
    {
        const double rms = std::sqrt(sumMeanSquares / kBlocksPerReport);
        const double dbfs = rms > 1e-7 ? 20.0 * std::log10(rms) : -140.0;
        if (playbackBlocks == 0) {
            writeLog(LogInfo, kTag,
                     "AEC指标[每秒]: ERLE=N/A(无播放), 残余rms=%.4f (max=%.4f, %.1f dBFS), "
                     "render_peak=%.4f (播放帧=0/%d), raw_mic_peak=%.4f, 过阈值帧=%d",
                     rms, maxRms, dbfs, maxRenderPeak, blocks, maxMicPeak, overThreshold);
        } else {
            const double n = playbackBlocks;
            const double residual = std::max(1e-12, playbackMeanSquares / n);
            const double erle =
                10.0 * std::log10(std::max(1e-12, playbackRenderSquares / n) / residual);
            const double micErle =
                10.0 * std::log10(std::max(1e-12, playbackMicSquares / n) / residual);
            writeLog(LogInfo, kTag,
                     "AEC指标[每秒]: ERLE=%.1f dB (mic_ERLE=%.1f dB), 残余rms=%.4f (播放期=%.4f, "
                     "max=%.4f, %.1f dBFS), render_peak=%.4f (播放帧=%d/%d), raw_mic_peak=%.4f, "
                     "过阈值帧=%d (播放期=%d)",
                     erle, micErle, rms, std::sqrt(playbackMeanSquares / n), maxRms, dbfs,
                     maxRenderPeak, playbackBlocks, blocks, maxMicPeak, overThreshold,
                     playbackOverThreshold);
        }
        blocks = 0;
        sumMeanSquares = 0;
        overThreshold = 0;
        maxRms = 0;
        maxRenderPeak = 0;
        maxMicPeak = 0;
        playbackBlocks = 0;
        playbackRenderSquares = 0;
        playbackMicSquares = 0;
        playbackMeanSquares = 0;
        playbackOverThreshold = 0;
    }
};

float peakOf(std::span<const std::int16_t> samples)
{
    int peak = 0;
    for (const std::int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return static_cast<float>(peak / 32768.0);
}

/// Shows the peak of what an output plays, from a recording of that output.
class ReferenceMeter {
public:
    explicit ReferenceMeter(const std::optional<platform::AudioCaptureEndpoint>& output)
    {
        if (!output)
            return;
        platform::AudioCapture::Request request;
        request.kind = platform::AudioCapture::Kind::Loopback;
        request.endpoint = output->id;
        m_recording = platform::AudioCapture::open(request);
        if (!m_recording)
            writeLog(LogWarning, kTag, "参考输出的录制未能打开, 播放峰值按 0 计: %s",
                     output->id.c_str());
    }

    /// The largest sample magnitude (0..1) of what the output played since the last look; the
    /// last value again when it has handed over nothing new since. 0 without a recording or once
    /// it broke.
    float peak()
    {
        if (!m_recording || m_recording->format().sample != platform::SampleType::Float32
            || !m_recording->brokenReason().empty())
            return 0.0f;
        platform::AudioCapture::Packet packet;
        bool heard = false;
        float peak = 0.0f;
        while (m_recording->takePacket(packet)) {
            heard = true;
            const std::size_t count = packet.data.size() / sizeof(float);
            for (std::size_t i = 0; i < count; ++i) {
                float sample = 0.0f;
                std::memcpy(&sample, packet.data.data() + i * sizeof(float), sizeof(float));
                peak = std::max(peak, std::min(1.0f, std::abs(sample)));
            }
        }
        if (heard)
            m_peak = peak;
        return m_peak;
    }

private:
    std::unique_ptr<platform::AudioCapture> m_recording;
    float m_peak = 0.0f;
};

QString formatAudioEffects(bool echoCancelling)
{
    // The system tells only whether it cancels echo on the input; that is the one effect listed.
    return echoCancelling ? QStringLiteral("AEC=ON") : QString();
}

}

/// What the capture thread owns for one run.
struct CommCaptureSession {
    std::unique_ptr<platform::AudioCapture> stream;
    AudioEndpointInfo capture;
    AudioEndpointInfo reference;
    std::unique_ptr<ReferenceMeter> referenceMeter;
    /// The output whose meter is still to open: opened on the capture loop's next turn, once the
    /// thread that waits for the start or the rebind has its answer.
    std::optional<std::optional<platform::AudioCaptureEndpoint>> meterToOpen;
    bool captureCancelsEcho = false;
    std::vector<std::int16_t> samples;
    qint64 packets = 0;
    qint64 frames = 0;
    int silentPackets = 0;
    int discontinuities = 0;
    float renderPeak = 0;
    float micPeak = 0;
    AecMetrics metrics;
};

WasapiCommCapture::WasapiCommCapture(QObject* parent)
    : QObject(parent)
{
}

WasapiCommCapture::~WasapiCommCapture()
{
    stop();
}

bool WasapiCommCapture::start(const QString& captureId, const QString& referenceId)
{
    if (m_running)
        return true;
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard guard(m_lock);
        m_pending.clear();
        m_failureText.clear();
        m_failurePending = false;
        m_droppedBytes = 0;
        m_status = {};
        m_ready = false;
        m_requestedReferenceId.clear();
    }
    m_deliveryQueued = false;
    m_lastError.clear();
    m_captureDeviceId = captureId;
    m_referenceDeviceId = referenceId;
    m_stopRequested = false;
    m_running = true;
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> result = opened->get_future();
    m_thread = std::thread([this, opened] { captureThreadMain(opened); });
    if (result.get())
        return true;
    m_thread.join();
    m_running = false;
    return false;
}

void WasapiCommCapture::captureThreadMain(std::shared_ptr<std::promise<bool>> opened)
{
    CommCaptureSession session;
    const bool ok = openCommunicationsStream(session);
    if (ok) {
        std::lock_guard guard(m_lock);
        m_ready = true;
        m_stream = session.stream.get();
    }
    opened->set_value(ok);
    if (ok) {
        runCaptureLoop(session);
        qint64 dropped = 0;
        {
            std::lock_guard guard(m_lock);
            dropped = m_droppedBytes;
            m_ready = false;
            m_rebindRequested = false;
            m_stream = nullptr;
        }
        m_changed.notify_all();
        logRunSummary(session, dropped);
    }
    m_running = false;
}

bool WasapiCommCapture::openCommunicationsStream(CommCaptureSession& session)
{
    const std::optional<platform::AudioCaptureEndpoint> device =
        findEndpointOrDefault(platform::AudioCapture::Direction::Input, m_captureDeviceId, "采集");
    if (!device) {
        m_lastError = QStringLiteral("获取采集设备失败");
        return false;
    }
    session.capture = infoOf(*device);
    session.captureCancelsEcho = device->echoCancelling;

    platform::AudioCapture::Request request;
    request.kind = platform::AudioCapture::Kind::Input;
    request.endpoint = device->id;
    request.format = platform::kVoiceFormat;
    request.communications = true;
    std::string reason;
    session.stream = platform::AudioCapture::open(request, &reason);
    if (!session.stream) {
        m_lastError = withReason("IAudioClient::Initialize 失败", reason);
        return false;
    }

    bindAecReference(session, m_referenceDeviceId);
    AecEndpointStatus status;
    {
        std::lock_guard guard(m_lock);
        status = m_status;
    }
    writeLog(LogInfo, kTag,
             "Communications 采集已初始化: 采集端点=%s (adapter=%s), 参考端点=%s (id=%s, "
             "adapter=%s), 设备混音格式=%u Hz/%u ch, AEC生效=%d, 控制接口=%d, 参考端点已绑定=%d, "
             "采集与参考同设备=%d",
             utf8(status.captureName).constData(), utf8(status.captureAdapter).constData(),
             utf8(status.referenceName).constData(), utf8(status.referenceId).constData(),
             utf8(status.referenceAdapter).constData(), unsigned(device->mixRate),
             unsigned(device->mixChannels), status.aecEffectOn, status.aecControlAvailable,
             status.referenceBound, status.sameDevice);
    return true;
}

void WasapiCommCapture::bindAecReference(CommCaptureSession& session, const QString& wantedId)
{
    AecEndpointStatus status;
    status.captureId = session.capture.id;
    status.captureName = session.capture.name;
    status.captureAdapter = session.capture.adapter;

    const std::optional<platform::AudioCaptureEndpoint> reference = findReferenceOutput(wantedId);
    session.reference = reference ? infoOf(*reference) : AudioEndpointInfo{};
    session.referenceMeter.reset();
    session.meterToOpen = reference;
    status.referenceId = reference ? session.reference.id : wantedId;
    status.referenceName = session.reference.name;
    status.referenceAdapter = session.reference.adapter;
    status.sameDevice = isSameAudioDevice(session.capture, session.reference);

    status.effectsQueried = true;
    status.aecEffectOn = session.captureCancelsEcho;
    writeLog(LogInfo, kTag, "采集流音频效果: effects=[%s], aecOn=%d",
             utf8(formatAudioEffects(status.aecEffectOn)).constData(), status.aecEffectOn);
    // The sound system cannot be told which output its echo canceller listens to.
    if (status.aecEffectOn)
        writeLog(LogWarning, kTag, "IAcousticEchoCancellationControl 不可用 (hr=0x%08lx)",
                 kNoInterface);

    std::lock_guard guard(m_lock);
    m_status = status;
}

void WasapiCommCapture::runCaptureLoop(CommCaptureSession& session)
{
    const auto started = Clock::now();
    bool warnedNoData = false;
    while (!m_stopRequested) {
        session.stream->wait(kWaitInterval);
        if (m_stopRequested)
            return;
        applyReferenceRebind(session);
        if (session.meterToOpen) {
            session.referenceMeter = std::make_unique<ReferenceMeter>(*session.meterToOpen);
            session.meterToOpen.reset();
        }
        if (!readCapturePackets(session))
            return;
        if (!warnedNoData && session.packets == 0 && Clock::now() - started >= kNoDataWarning) {
            warnedNoData = true;
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            writeLog(LogWarning, kTag,
                     "采集已启动 %lldms 仍未收到任何数据，请检查麦克风隐私开关 / 设备是否被占用",
                     static_cast<long long>(elapsed.count()));
        }
    }
}

bool WasapiCommCapture::readCapturePackets(CommCaptureSession& session)
{
    platform::AudioCapture::Packet packet;
    while (session.stream->takePacket(packet)) {
        const std::size_t count = packet.data.size() / 2;
        if (packet.discontinuity && session.packets > 0)
            ++session.discontinuities;
        ++session.packets;
        session.frames += static_cast<qint64>(count);
        const std::size_t old = session.samples.size();
        session.samples.resize(old + count);
        if (packet.silent || count == 0) {
            ++session.silentPackets;
            std::fill(session.samples.begin() + old, session.samples.end(), 0);
        } else {
            std::memcpy(session.samples.data() + old, packet.data.data(), count * 2);
        }
        session.micPeak = peakOf({session.samples.data() + old, count});
        session.renderPeak = session.referenceMeter ? session.referenceMeter->peak() : 0.0f;
        moveBlocks(session);
    }
    const std::string broken = session.stream->brokenReason();
    if (!broken.empty()) {
        reportFailure(withReason("麦克风采集中断（GetNextPacketSize）", broken));
        return false;
    }
    return true;
}

void WasapiCommCapture::moveBlocks(CommCaptureSession& session)
{
    const std::size_t blocks = session.samples.size() / kBlockSamples;
    if (blocks == 0)
        return;
    const std::size_t taken = blocks * kBlockSamples;
    for (std::size_t b = 0; b < blocks; ++b)
        session.metrics.add({session.samples.data() + b * kBlockSamples, kBlockSamples},
                            session.renderPeak, session.micPeak);
    {
        std::lock_guard guard(m_lock);
        m_pending.append(reinterpret_cast<const char*>(session.samples.data()),
                         static_cast<qsizetype>(taken * 2));
        if (m_pending.size() > kMaxPendingBytes) {
            const qsizetype excess = m_pending.size() - kMaxPendingBytes;
            const qsizetype drop = (excess + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
            m_pending.remove(0, drop);
            if (m_droppedBytes == 0)
                writeLog(LogWarning, kTag,
                         "消费线程来不及取走采集数据，待取缓冲超过 %lld 字节，开始丢弃最旧的数据",
                         static_cast<long long>(kMaxPendingBytes));
            m_droppedBytes += drop;
        }
    }
    scheduleDelivery();
    session.samples.erase(session.samples.begin(),
                          session.samples.begin() + static_cast<std::ptrdiff_t>(taken));
}

void WasapiCommCapture::applyReferenceRebind(CommCaptureSession& session)
{
    QString requested;
    AecEndpointStatus status;
    {
        std::lock_guard guard(m_lock);
        if (!m_rebindRequested)
            return;
        requested = m_requestedReferenceId;
        status = m_status;
    }
    const AudioEndpointInfo old = session.reference;
    const QString oldId = status.referenceId;
    const std::optional<platform::AudioCaptureEndpoint> reference = findReferenceOutput(requested);
    session.reference = reference ? infoOf(*reference) : AudioEndpointInfo{};
    session.referenceMeter.reset();
    session.meterToOpen = reference;
    // Without a control for the system's echo canceller there is nothing to bind.
    status.referenceBound = false;
    status.referenceId = reference ? session.reference.id : requested;
    status.referenceName = session.reference.name;
    status.referenceAdapter = session.reference.adapter;
    status.sameDevice = isSameAudioDevice(session.capture, session.reference);
    writeLog(LogInfo, kTag,
             "AEC 参考端点已重新绑定: [%s (id=%s)] -> [%s (id=%s)], 绑定成功=%d, "
             "采集与参考同设备=%d (采集端点=%s)",
             utf8(old.name).constData(), utf8(oldId).constData(),
             utf8(status.referenceName).constData(), utf8(status.referenceId).constData(),
             status.referenceBound, status.sameDevice, utf8(session.capture.name).constData());
    {
        std::lock_guard guard(m_lock);
        m_referenceDeviceId = requested;
        m_status = status;
        m_rebindRequested = false;
    }
    m_changed.notify_all();
}

void WasapiCommCapture::logRunSummary(const CommCaptureSession& session, qint64 droppedBytes)
{
    const AecMetrics& m = session.metrics;
    const double playbackRms =
        m.runPlaybackBlocks ? std::sqrt(m.runPlaybackMeanSquares / double(m.runPlaybackBlocks))
                            : 0.0;
    const double quietRms =
        m.runQuietBlocks ? std::sqrt(m.runQuietMeanSquares / double(m.runQuietBlocks)) : 0.0;
    const double erle = m.runPlaybackBlocks && m.runPlaybackRenderSquares > 0
                            ? 10.0
                                  * std::log10(m.runPlaybackRenderSquares
                                               / std::max(1e-12, m.runPlaybackMeanSquares))
                            : 0.0;
    writeLog(LogInfo, kTag,
             "Communications 采集结束: packets=%lld, frames=%lld, silentPackets=%d, "
             "discontinuities=%d, droppedBytes=%lld, 播放期残余rms=%.4f(帧=%lld, 过阈值=%lld), "
             "非播放期残余rms=%.4f(帧=%lld, 过阈值=%lld), 平均ERLE=%.1f dB",
             static_cast<long long>(session.packets), static_cast<long long>(session.frames),
             session.silentPackets, session.discontinuities, static_cast<long long>(droppedBytes),
             playbackRms, static_cast<long long>(m.runPlaybackBlocks),
             static_cast<long long>(m.runPlaybackOver), quietRms,
             static_cast<long long>(m.runQuietBlocks), static_cast<long long>(m.runQuietOver),
             erle);
}

void WasapiCommCapture::reportFailure(const QString& text)
{
    writeLog(LogWarning, kTag, "Communications 采集失败: %s", utf8(text).constData());
    // A failed capture is over before anyone hears of it, so that a start that follows the news
    // opens a new stream rather than answering that this one still runs.
    m_running = false;
    {
        std::lock_guard guard(m_lock);
        if (!m_failurePending) {
            m_failureText = text;
            m_failurePending = true;
        }
    }
    scheduleDelivery();
}

void WasapiCommCapture::scheduleDelivery()
{
    if (m_deliveryQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &WasapiCommCapture::deliverPending, Qt::QueuedConnection);
}

void WasapiCommCapture::deliverPending()
{
    m_deliveryQueued = false;
    QByteArray data;
    QString failure;
    {
        std::lock_guard guard(m_lock);
        data.swap(m_pending);
        if (m_failurePending) {
            failure = m_failureText;
            m_failurePending = false;
        }
    }
    if (!data.isEmpty())
        emit dataReady(data);
    if (!failure.isEmpty())
        emit failed(failure);
}

void WasapiCommCapture::stop()
{
    m_running = false;
    m_stopRequested = true;
    {
        std::lock_guard guard(m_lock);
        if (m_stream)
            m_stream->wake();
    }
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard guard(m_lock);
        m_pending.clear();
        m_failureText.clear();
        m_failurePending = false;
        m_ready = false;
    }
    m_changed.notify_all();
}

AecEndpointStatus WasapiCommCapture::aecStatus() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

bool WasapiCommCapture::rebindAecReference(const QString& renderId)
{
    if (!m_running)
        return false;
    std::unique_lock guard(m_lock);
    if (!m_running || !m_ready)
        return false;
    m_requestedReferenceId = renderId;
    m_rebindRequested = true;
    if (m_stream)
        m_stream->wake();
    m_changed.wait(guard, [this] { return !(m_rebindRequested && m_ready && m_running); });
    return m_status.usable();
}

QString WasapiCommCapture::lastError() const
{
    return m_lastError;
}
