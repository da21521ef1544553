/*
 * Checks a WAV file and replays its PCM as frames paced by a clock, with the timer serving only to
 * wake the sender. Audio goes in through setPcm, start sends the first frame at once, and onTick
 * sends the rest. pause keeps the position for resume, while start goes back to the beginning. A
 * receiver may change the replay from inside frameReady, so m_running is tested again after each
 * frame.
 */
#include "audio/debug/DebugWavUplink.h"

#include "core/log/Log.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr const char* Tag = "DebugWavUplink";
constexpr qsizetype kRiffHeader = 12;
constexpr qsizetype kChunkHeader = 8;
// The bit depth read at body offset 14 ends at byte 16, so a shorter chunk could not hold it.
constexpr quint32 kMinFmtSize = 16;

struct WavFormat {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bits = 0;
};

struct DataChunk {
    qsizetype offset = 0;
    quint32 size = 0;
};

// Does no bounds check: the caller makes sure that four bytes exist at `at`.
bool idAt(const QByteArray& bytes, qsizetype at, const char* id)
{
    return std::memcmp(bytes.constData() + at, id, 4) == 0;
}

template <typename T>
T numberAt(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}

DebugWavUplink::DebugWavUplink(QObject* parent)
    : QObject(parent)
    , m_frameTimer(new QTimer(this))
{
    m_frameTimer->setInterval(kIntervalMs);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &DebugWavUplink::onTick);
}

DebugWavUplink::~DebugWavUplink()
{
    m_running = false;
    m_frameTimer->stop();
}

// On failure `pcm` is empty and `error` holds the reason; on success `error` is empty. A null
// pointer for either gives false without a message.
bool DebugWavUplink::loadWavPcm(const QString& filePath, QByteArray* pcm, QString* error)
{
    if (!pcm || !error)
        return false;
    pcm->clear();
    error->clear();
    auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(text("无法打开 wav 文件"));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kRiffHeader || !idAt(bytes, 0, "RIFF") || !idAt(bytes, 8, "WAVE"))
        return fail(text("不是有效的 wav 文件"));
    if (bytes.size() < kRiffHeader + kChunkHeader)
        return fail(text("wav 缺少 fmt 或 data 块"));

    std::optional<WavFormat> format;
    std::optional<DataChunk> data;
    // Accepts chunks in whatever order they come and skips unknown ones. If "fmt " or "data"
    // repeats, the last one counts.
    for (qsizetype at = kRiffHeader; at + kChunkHeader <= bytes.size();) {
        const quint32 size = numberAt<quint32>(bytes, at + 4);
        const qsizetype body = at + kChunkHeader;
        // The loop condition keeps `body` within the file, so the difference is not negative, and
        // the 64-bit unsigned comparison holds for the largest chunk size.
        if (static_cast<quint64>(bytes.size() - body) < size)
            return fail(text("wav 数据被截断"));
        if (idAt(bytes, at, "fmt ")) {
            if (size < kMinFmtSize)
                return fail(text("wav fmt 块过短"));
            format =
                WavFormat{numberAt<quint16>(bytes, body), numberAt<quint16>(bytes, body + 2),
                          numberAt<quint32>(bytes, body + 4), numberAt<quint16>(bytes, body + 14)};
        } else if (idAt(bytes, at, "data")) {
            data = DataChunk{body, size};
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next header at
        // 26.
        at = body + static_cast<qsizetype>(size) + (size & 1);
    }
    if (!format || !data)
        return fail(text("wav 缺少 fmt 或 data 块"));
    if (format->format != 1 || format->sampleRate != 16000 || format->channels != 1
        || format->bits != 16)
        return fail(text("仅支持 PCM 16000Hz 单声道 16-bit（当前 format=%1 %2Hz %3ch %4bit）")
                        .arg(format->format)
                        .arg(format->sampleRate)
                        .arg(format->channels)
                        .arg(format->bits));
    // Sizes from 2 GiB up turn negative here; the replay keeps its offset in an int.
    if (static_cast<qint32>(data->size) < 0)
        return fail(text("wav 音频数据过大"));
    // Drops half a sample at the end: 321 bytes become 320, and a single byte becomes 0 and is
    // refused.
    const quint32 even = data->size & ~quint32(1);
    if (even == 0)
        return fail(text("wav 没有音频数据"));
    *pcm = bytes.mid(data->offset, even);
    return true;
}

// Ends a replay in progress and waits for start. Called from a frameReady receiver, it makes the
// loop in onTick return through m_running.
void DebugWavUplink::setPcm(const QByteArray& pcm)
{
    m_frameTimer->stop();
    m_running = false;
    m_paused = false;
    m_loaded = true;
    m_pcm = pcm;
    m_offset = 0;
    m_framesSent = 0;
}

void DebugWavUplink::start()
{
    if (m_pcm.isEmpty()) {
        writeLog(LogWarning, Tag, "start: PCM 为空");
        return;
    }
    m_frameTimer->stop();
    m_offset = 0;
    m_framesSent = 0;
    m_running = true;
    m_paused = false;
    m_clock.restart();
    writeLog(LogInfo, Tag, "start: bytes=%d intervalMs=%d frameBytes=%d",
             static_cast<int>(m_pcm.size()), kIntervalMs, kFrameBytes);
    // The first frame goes out without waiting an interval. A receiver may stop the replay during
    // this call, or short audio may already end, hence the check before the timer starts.
    onTick();
    if (m_running)
        m_frameTimer->start();
}

void DebugWavUplink::pause()
{
    if (!m_running)
        return;
    m_running = false;
    m_paused = true;
    m_frameTimer->stop();
    writeLog(LogInfo, Tag, "pause: offset=%d elapsedMs=%lld", m_offset,
             static_cast<long long>(startMsAt(m_offset)));
}

void DebugWavUplink::resume()
{
    if (m_running || !m_paused || m_offset >= m_pcm.size())
        return;
    m_running = true;
    m_paused = false;
    // Count and clock restart together, so the time spent paused is not owed as frames. The
    // position itself lives in m_offset.
    m_framesSent = 0;
    m_clock.restart();
    writeLog(LogInfo, Tag, "resume: offset=%d elapsedMs=%lld", m_offset,
             static_cast<long long>(startMsAt(m_offset)));
    onTick();
    if (m_running)
        m_frameTimer->start();
}

void DebugWavUplink::stop()
{
    if (!m_loaded)
        return;
    m_running = false;
    m_paused = false;
    m_loaded = false;
    m_frameTimer->stop();
}

// Position within the audio, which pauses do not shift. Widening comes first because an int
// product would overflow beyond about 2.1 million bytes.
qint64 DebugWavUplink::startMsAt(int offset) const
{
    return static_cast<qint64>(offset) * 1000 / kBytesPerSecond;
}

void DebugWavUplink::end()
{
    m_running = false;
    m_paused = false;
    m_loaded = false;
    m_frameTimer->stop();
}

void DebugWavUplink::onTick()
{
    if (!m_running)
        return;
    if (m_offset >= m_pcm.size()) {
        end();
        emit finished();
        return;
    }
    // Frames owed by now; the + 1 makes the first one due at time zero. With 3.5 intervals elapsed
    // and 3 frames sent, 3 + 1 - 3 = 1 is due. A late tick finds more than one, an early tick
    // none.
    const qint64 due = m_clock.elapsed() / kIntervalMs + 1 - m_framesSent;
    if (due <= 0)
        return;
    // A backlog above the cap stays owed, since m_framesSent grows only by what was sent, and
    // later ticks catch up.
    const qint64 frames = std::min<qint64>(due, kMaxFramesPerTick);
    for (qint64 sent = 0; sent < frames && m_offset < m_pcm.size(); ++sent) {
        const int size = std::min<int>(kFrameBytes, static_cast<int>(m_pcm.size()) - m_offset);
        const QByteArray frame = m_pcm.mid(m_offset, size);
        const qint64 startMs = startMsAt(m_offset);
        // Advanced before the signal, so a receiver that pauses sees the next position and a reset
        // by setPcm is not overwritten.
        m_offset += size;
        ++m_framesSent;
        emit frameReady(frame, startMs);
        if (!m_running)
            return; // a receiver paused, stopped or replaced the replay
        if (size < kFrameBytes)
            break;
    }
    if (m_offset >= m_pcm.size()) {
        // State is cleared before finished goes out, so a receiver can load and start new audio
        // without this call undoing it.
        end();
        writeLog(LogInfo, Tag, "finished: frames=%lld", static_cast<long long>(m_framesSent));
        emit finished();
    }
}
