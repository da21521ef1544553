/*
 * Feeds raw PCM into a `QAudioSink` through the queue `m_pending`. `setAudioParams` or
 * `rebuildSink` opens the sink through `initializeAudio`; `playPCMData` appends a chunk, and
 * `drainPending`, run for new chunks, by the feed timer and when the sink goes idle, writes what
 * fits. While the first device probe runs, `m_waitingForInitialOutput` lets chunks queue without a
 * sink, and `onInitialOutputReady` then opens it and releases them. Otherwise `io_device_` decides
 * whether chunks are accepted: `stop`, `cleanup` and the stopped state null it.
 */
#include "audio/playback/RawAudioPlayer.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "core/log/Log.h"

#include <QAudioSink>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* Tag = "AudioPlayer";
constexpr const char* kNoOutput = "未检测到可用的音频输出设备";

// A default-constructed format, which `makeFormat` returns for bad input, fails this test.
bool isUsable(const QAudioFormat& format)
{
    return format.sampleRate() > 0 && format.channelCount() > 0
           && format.sampleFormat() != QAudioFormat::Unknown;
}

const char* stateName(const QAudioSink* sink)
{
    if (!sink)
        return "<null>";
    switch (sink->state()) {
    case QAudio::ActiveState:
        return "Active";
    case QAudio::SuspendedState:
        return "Suspended";
    case QAudio::StoppedState:
        return "Stopped";
    case QAudio::IdleState:
        return "Idle";
    }
    return "Unknown";
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

}

RawAudioPlayer::RawAudioPlayer(QObject* parent)
    : QObject(parent)
    , m_feedTimer(new QTimer(this))
{
    m_feedTimer->setInterval(kFeedIntervalMs);
    // Qt's default coarse timer may shift timeouts to save wakeups; the feed asks for millisecond
    // accuracy instead.
    m_feedTimer->setTimerType(Qt::PreciseTimer);
    connect(m_feedTimer, &QTimer::timeout, this, &RawAudioPlayer::drainPending);
}

AudioDeviceWatcher* RawAudioPlayer::devices()
{
    AudioDeviceWatcher* watcher = AudioDeviceWatcher::instance();
    // Connecting a second time would run each slot twice per announcement.
    if (m_followingDevices)
        return watcher;
    m_followingDevices = true;
    // Gives `onDefaultOutputChanged` an id to compare with before any sink has been opened.
    m_sinkDeviceId = watcher->defaultOutputId();
    m_sinkDeviceDescription = watcher->defaultOutputDescription();
    connect(watcher, &AudioDeviceWatcher::defaultOutputChanged, this,
            &RawAudioPlayer::onDefaultOutputChanged);
    connect(watcher, &AudioDeviceWatcher::initialOutputReady, this,
            &RawAudioPlayer::onInitialOutputReady);
    return watcher;
}

RawAudioPlayer::~RawAudioPlayer()
{
    // A sink that cleanup detaches is still a child, and goes with this object.
    cleanup();
}

PcmPlaybackParams RawAudioPlayer::makeFormat(int sampleRate, int channels, int bitDepth)
{
    if (sampleRate < 1 || channels < 1) {
        writeLog(LogWarning, Tag, "makeFormat: 非法参数 sampleRate=%d, channels=%d", sampleRate,
                 channels);
        return {};
    }
    QAudioFormat::SampleFormat sampleFormat;
    switch (bitDepth) {
    case 8:
        sampleFormat = QAudioFormat::UInt8;
        break;
    case 16:
        sampleFormat = QAudioFormat::Int16;
        break;
    case 32:
        sampleFormat = QAudioFormat::Int32;
        break;
    // Qt's sample formats have no 24-bit type, so this depth is refused with a message of its own.
    case 24:
        writeLog(LogWarning, Tag, "makeFormat: 不支持的 bitDepth=24，请使用 16 或 32");
        return {};
    default:
        writeLog(LogWarning, Tag, "makeFormat: 非法 bitDepth=%d", bitDepth);
        return {};
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

bool RawAudioPlayer::setAudioParams(const PcmPlaybackParams& format)
{
    if (!isUsable(format)) {
        writeLog(LogWarning, Tag,
                 "setAudioParams: invalid format sampleRate=%d, channels=%d, sampleFormat=%d",
                 format.sampleRate(), format.channelCount(), int(format.sampleFormat()));
        return false;
    }
    // The format alone is not enough: after `stop` the sink still exists but `io_device_` is null,
    // and the same format must open the output again.
    if (format.sampleRate() == preferred_format_.sampleRate()
        && format.channelCount() == preferred_format_.channelCount()
        && format.sampleFormat() == preferred_format_.sampleFormat() && m_sink && io_device_)
        return true;
    writeLog(LogInfo, Tag,
             "setAudioParams: sampleRate=%d, channels=%d, sampleFormat=%d, bytesPerSample=%d "
             "(isPlaying=%d)",
             format.sampleRate(), format.channelCount(), int(format.sampleFormat()),
             format.bytesPerSample(), int(m_isPlaying));
    // Stored before any waiting, because `initializeAudio` reads the format from here, now or once
    // the probe has answered.
    preferred_format_ = format;
    // A wait in progress counts too: chunks held back in the old format must not be played in the
    // new one.
    if (m_sink || m_waitingForInitialOutput)
        cleanup();
    // True here means only that the format was accepted. The output opens in
    // `onInitialOutputReady`, and a failure then shows through `outputDeviceFailed`.
    if (devices()->isInitialOutputPending()) {
        m_waitingForInitialOutput = true;
        return true;
    }
    return initializeAudio();
}

bool RawAudioPlayer::initializeAudio()
{
    if (!isUsable(preferred_format_)) {
        writeLog(LogWarning, Tag, "initializeAudio: preferred_format_ 无效");
        return false;
    }
    AudioDeviceWatcher* watcher = devices();
    const QAudioDevice device = watcher->defaultOutputDevice();
    if (device.isNull()) {
        writeLog(LogWarning, Tag, "未检测到任何音频输出设备（扬声器/耳机），请插入设备后重试");
        emit outputDeviceFailed(QString::fromUtf8(kNoOutput));
        return false;
    }
    m_sinkDeviceId = watcher->defaultOutputId();
    m_sinkDeviceDescription = watcher->defaultOutputDescription();
    writeLog(LogInfo, Tag, "使用音频输出设备: %s (id=%s)",
             utf8(m_sinkDeviceDescription).constData(), m_sinkDeviceId.constData());

    delete m_sink;
    m_sink = new QAudioSink(device, preferred_format_, this);
    m_sink->setVolume(m_volume);
    // The size must be set before `start()` to take effect. At 24000 Hz mono Int16, 250 ms are
    // 24000 * 2 / 4 = 12000 bytes. The platform may grant another size, so `drainPending` reads
    // `bufferSize()` back.
    m_sink->setBufferSize(aheadBytes());
    writeLog(LogInfo, Tag, "setBufferSize: %d", static_cast<int>(m_sink->bufferSize()));
    connect(m_sink, &QAudioSink::stateChanged, this, &RawAudioPlayer::handleStateChanged);

    // `processedUSecs()` counts from `start()`, and `bytesInSink` sets the two against each other,
    // so both must begin at zero together.
    m_bytesWritten = 0;
    io_device_ = m_sink->start();
    // The sink object stays, but without an `io_device_` chunks are refused until the output is
    // opened again.
    if (!io_device_) {
        writeLog(LogWarning, Tag, "io_device_ is null");
        emit outputDeviceFailed(QStringLiteral("音频输出设备打开失败"));
        return false;
    }
    writeLog(LogInfo, Tag,
             "initializeAudio: sampleRate=%d, channels=%d, sampleFormat=%d, bytesPerSample=%d, "
             "bufferSize=%d",
             preferred_format_.sampleRate(), preferred_format_.channelCount(),
             int(preferred_format_.sampleFormat()), preferred_format_.bytesPerSample(),
             static_cast<int>(m_sink->bufferSize()));
    return true;
}

void RawAudioPlayer::cleanup()
{
    writeLog(LogInfo, Tag, "cleanup: isPlaying=%d, pendingBytes=%d", int(m_isPlaying),
             static_cast<int>(m_pending.size()));
    m_feedTimer->stop();
    if (QAudioSink* old = std::exchange(m_sink, nullptr)) {
        // The old sink stops later, perhaps after a new one has opened. Were it still connected,
        // its stopped state would reach `handleStateChanged`, null the new `io_device_` and clear
        // the new queue.
        old->disconnect();
        // Stopping can wait on the system; it happens on a later turn of the sink's thread.
        QMetaObject::invokeMethod(
            old,
            [old] {
                old->stop();
                old->deleteLater();
            },
            Qt::QueuedConnection);
    }
    forgetPlayback();
}

void RawAudioPlayer::forgetPlayback()
{
    io_device_ = nullptr;
    m_isPlaying = false;
    m_waitingForInitialOutput = false;
    m_wasActive = false;
    m_pending.clear();
    // Last, so that an override finds the flags and the queue already reset.
    onPlaybackStopped();
}

void RawAudioPlayer::stop()
{
    writeLog(LogInfo, Tag, "stop: isPlaying=%d, sinkState=%s, pendingBytes=%d", int(m_isPlaying),
             stateName(m_sink), static_cast<int>(m_pending.size()));
    m_feedTimer->stop();
    // Unlike `cleanup`, this stops the sink at once and keeps the object.
    if (m_sink)
        m_sink->stop();
    forgetPlayback();
}

bool RawAudioPlayer::rebuildSink()
{
    AudioDeviceWatcher* watcher = devices();
    if (watcher->isInitialOutputPending()) {
        // The first probe's answer opens the output; without this flag nothing would, and every
        // later chunk would be refused.
        if (isUsable(preferred_format_))
            m_waitingForInitialOutput = true;
        return true;
    }
    if (isUsable(preferred_format_)) {
        writeLog(LogInfo, Tag, "rebuildSink");
        if (m_sink)
            cleanup();
        return initializeAudio();
    }
    // Without a format no sink can be opened, so the answer only tells whether a default output
    // exists.
    m_sinkDeviceId = watcher->defaultOutputId();
    if (watcher->defaultOutputDevice().isNull()) {
        emit outputDeviceFailed(QString::fromUtf8(kNoOutput));
        return false;
    }
    return true;
}

void RawAudioPlayer::setVolume(double volume)
{
    // Clamped before the comparison: 1.7 at full volume becomes 1.0 and changes nothing. The
    // stored value also applies to sinks opened later.
    volume = std::clamp(volume, 0.0, 1.0);
    if (qFuzzyCompare(volume, m_volume))
        return;
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(m_volume);
}

qint64 RawAudioPlayer::playPCMData(const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    if (m_waitingForInitialOutput) {
        // A chunk is held whole or refused whole: with 10 MiB waiting, a 7 MiB chunk gives -1 and
        // the 10 MiB stay queued.
        if (m_pending.size() + data.size() <= kMaxHeldBack) {
            m_pending.append(data);
            return 0;
        }
        writeLog(LogWarning, Tag, "playPCMData: 首探等待队列已满，拒收 %d 字节",
                 static_cast<int>(data.size()));
        return -1;
    }
    if (!io_device_) {
        writeLog(LogWarning, Tag, "playPCMData: io_device_ 未就绪，丢弃 %d 字节",
                 static_cast<int>(data.size()));
        return -1;
    }
    m_pending.append(data);
    // Started before draining, because `drainPending` stops the timer again when its write empties
    // the queue.
    if (!m_feedTimer->isActive())
        m_feedTimer->start();
    return drainPending();
}

qint64 RawAudioPlayer::aheadBytes() const
{
    return preferred_format_.bytesForDuration(kAheadUs);
}

qint64 RawAudioPlayer::bytesInSink() const
{
    if (!m_sink)
        return 0;
    // Measured by what the output reports as played: some outputs report no free space while
    // they play, and take more than their buffer holds.
    const qint64 played = preferred_format_.bytesForDuration(m_sink->processedUSecs());
    // With 12000 bytes written at 24000 Hz mono Int16 and 100 ms played, which is 4800 bytes, 7200
    // remain. The floor covers an output that reports more time than was written.
    return std::max<qint64>(0, m_bytesWritten - played);
}

qint64 RawAudioPlayer::drainPending()
{
    // A write can change the sink's state, and `handleStateChanged` calls this method on idle. A
    // nested run would send the same bytes twice, since they leave the queue only after the write
    // returns.
    if (m_draining)
        return 0;
    if (!m_sink || !io_device_ || m_pending.isEmpty()) {
        m_feedTimer->stop();
        return 0;
    }
    m_draining = true;
    // Clears the flag on every way out, the failed write included.
    struct Restore {
        bool& flag;
        ~Restore() { flag = false; }
    } restore{m_draining};

    // The granted buffer may exceed the 250 ms target. With a target of 12000, a buffer of 48000
    // and 40000 free, 8000 are queued, so there is room for 4000 although far more would fit.
    const qint64 free = std::max<qint64>(0, m_sink->bytesFree());
    const qint64 queued = std::max<qint64>(0, m_sink->bufferSize() - free);
    const qint64 room = std::max<qint64>(0, aheadBytes() - queued);
    const qint64 frame = std::max(1, preferred_format_.bytesPerFrame());
    qint64 n = std::min({room, free, static_cast<qint64>(m_pending.size())});
    // Cuts to whole frames so that channels stay aligned: with 4-byte frames, 4098 becomes 4096.
    n -= n % frame;
    // Not even one whole frame fits: offer everything and let the output take what it can.
    const qint64 offered = n > 0 ? n : m_pending.size();

    const qint64 written = io_device_->write(m_pending.constData(), offered);
    if (written < 0) {
        writeLog(LogWarning, Tag, "drainPending: QIODevice::write() 失败，丢弃 %d 字节",
                 static_cast<int>(m_pending.size()));
        m_pending.clear();
        m_feedTimer->stop();
        emit outputDeviceFailed(QStringLiteral("音频输出设备写入失败"));
        return -1;
    }
    m_bytesWritten += written;
    // After a short write the rest stays at the front of the queue for the next tick.
    m_pending.remove(0, written);
    if (m_pending.isEmpty())
        m_feedTimer->stop();
    return written;
}

void RawAudioPlayer::handleStateChanged(QAudio::State state)
{
    // Sent before the handling below, so listeners still see `isPlaying` and `wasActive` from the
    // previous state.
    emit stateChanged(state);
    switch (state) {
    case QAudio::ActiveState:
        m_wasActive = true;
        m_isPlaying = true;
        break;
    case QAudio::SuspendedState:
        writeLog(LogWarning, Tag,
                 "SuspendedState: 写入将被静默缓存而不播放，尝试 resume (pendingBytes=%d)",
                 static_cast<int>(m_pending.size()));
        if (m_sink)
            m_sink->resume();
        break;
    case QAudio::StoppedState:
        if (m_sink && m_sink->error() != QAudio::NoError) {
            writeLog(LogWarning, Tag, "StoppedState: error=%d, 丢弃 pending %d 字节",
                     int(m_sink->error()), static_cast<int>(m_pending.size()));
            emit outputDeviceFailed(QStringLiteral("音频输出设备已中断"));
        }
        m_feedTimer->stop();
        m_wasActive = false;
        m_isPlaying = false;
        // The device returned by `start()` is of no use once the sink has stopped; a new `start()`
        // has to supply another.
        io_device_ = nullptr;
        m_pending.clear();
        break;
    case QAudio::IdleState:
        // Idle with data queued means the sink ran dry too early, so it is refilled without
        // waiting for the timer. Idle with an empty queue is the end only if the sink was active
        // before; idle right after opening announces nothing.
        if (!m_pending.isEmpty()) {
            drainPending();
        } else if (m_wasActive) {
            writeLog(LogInfo, Tag, "IdleState: playbackFinished (no pending, was active)");
            // Reset before the signal, so that a slot which queues new audio at once does not have
            // its state overwritten.
            m_wasActive = false;
            m_isPlaying = false;
            emit playbackFinished();
        }
        break;
    }
}

void RawAudioPlayer::onInitialOutputReady()
{
    if (!m_waitingForInitialOutput)
        return;
    m_waitingForInitialOutput = false;
    // Opening leaves `m_pending` untouched, so the chunks held back survive until the drain below.
    if (!initializeAudio()) {
        writeLog(LogWarning, Tag, "首次输出探测完成但播放设备不可用，丢弃 %d 字节待播 PCM",
                 static_cast<int>(m_pending.size()));
        cleanup();
        return;
    }
    if (!m_pending.isEmpty()) {
        m_feedTimer->start();
        drainPending();
    }
}

void RawAudioPlayer::onDefaultOutputChanged(const QByteArray& deviceId, const QString& description)
{
    // `initializeAudio` records the device it opened, so an announcement of that same device does
    // not interrupt playback.
    if (!m_followDefaultOutput || deviceId == m_sinkDeviceId)
        return;
    writeLog(LogInfo, Tag, "默认音频输出设备切换 -> 重建 sink: [%s] -> [%s] (id: %s -> %s)",
             utf8(m_sinkDeviceDescription).constData(), utf8(description).constData(),
             m_sinkDeviceId.constData(), deviceId.constData());
    m_sinkDeviceId = deviceId;
    m_sinkDeviceDescription = description;
    writeLog(LogInfo, Tag, "rebuildSink");
    if (m_sink)
        cleanup();
    initializeAudio();
}
