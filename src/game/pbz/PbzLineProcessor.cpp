#include "game/pbz/PbzLineProcessor.h"

#include "core/log/Log.h"
#include "game/pbz/PbzSnapshotRules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QStringDecoder>

namespace lumiaro {

namespace {

constexpr char kTag[] = "PBZGameDataReceiver";
constexpr char kInvalidReason[] = "rejected invalid snapshot";
constexpr char kStaleReason[] = "rejected stale or future snapshot";
/// A snapshot may be this far ahead of the receiver's clock, and this far behind it.
constexpr qint64 kMaxAheadSeconds = 5;
constexpr qint64 kMaxBehindSeconds = 10;
constexpr qsizetype kRecentStreams = 32;

}

PbzReceiverTiming PbzReceiverTiming::system()
{
    PbzReceiverTiming timing;
    timing.steadyMs = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    };
    timing.epochSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    return timing;
}

PbzLineProcessor::PbzLineProcessor(Deliver deliver, PbzReceiverTiming timing)
    : m_deliver(std::move(deliver))
    , m_timing(std::move(timing))
{
}

bool PbzLineProcessor::append(const char* bytes, qsizetype count)
{
    m_buffer.append(bytes, count);
    qsizetype start = 0;
    for (qsizetype end; (end = m_buffer.indexOf('\n', start)) >= 0; start = end + 1) {
        if (end + 1 - start > kMaxLineBytes)
            return false;
        processLine(m_buffer.sliced(start, end + 1 - start));
    }
    m_buffer.remove(0, start);
    return m_buffer.size() < kMaxLineBytes;
}

void PbzLineProcessor::resetStream()
{
    m_buffer.clear();
    m_staleSinceMs = m_timing.steadyMs();
    m_stale = false;
}

void PbzLineProcessor::checkStale()
{
    if (m_staleSinceMs && !m_stale
        && m_timing.steadyMs() - *m_staleSinceMs >= m_timing.staleAfterMs) {
        m_stale = true;
        writeLog(LogWarning, kTag, "stale: no new valid snapshots");
    }
}

void PbzLineProcessor::processLine(const QByteArray& line)
{
    const std::optional<QJsonObject> snapshot = parseSnapshot(line);
    if (!snapshot) {
        reject(kInvalidReason);
        return;
    }
    if (!isFresh(*snapshot)) {
        reject(kStaleReason);
        return;
    }
    const QString streamId = snapshot->value(QLatin1StringView("stream_id")).toString();
    const qint64 seq = snapshot->value(QLatin1StringView("seq")).toInteger();
    if (!recordIfNewer(streamId, seq))
        return;
    if (m_stale)
        writeLog(LogInfo, kTag, "fresh snapshots resumed");
    m_staleSinceMs = m_timing.steadyMs();
    m_stale = false;
    m_deliver(*snapshot);
}

std::optional<QJsonObject> PbzLineProcessor::parseSnapshot(const QByteArray& line) const
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject snapshot = document.object();
    if (!PbzValidateSnapshot(snapshot))
        return std::nullopt;
    return snapshot;
}

bool PbzLineProcessor::isFresh(const QJsonObject& snapshot) const
{
    const qint64 sampledAt = snapshot.value(QLatin1StringView("sampled_at_s")).toInteger();
    const qint64 behind = m_timing.epochSeconds() - sampledAt;
    return behind >= -kMaxAheadSeconds && behind <= kMaxBehindSeconds;
}

bool PbzLineProcessor::recordIfNewer(const QString& streamId, qint64 seq)
{
    if (seq <= m_lastSeqByStream.value(streamId, 0))
        return false;
    m_lastSeqByStream.insert(streamId, seq);
    m_recentStreams.removeAll(streamId);
    m_recentStreams.append(streamId);
    if (m_recentStreams.size() > kRecentStreams)
        m_lastSeqByStream.remove(m_recentStreams.takeFirst());
    return true;
}

void PbzLineProcessor::reject(const char* reason)
{
    ++m_rejectedCount;
    const qint64 now = m_timing.steadyMs();
    if (m_lastRejectLogMs && now - *m_lastRejectLogMs < m_timing.rejectLogEveryMs)
        return;
    writeLog(LogWarning, kTag, "%s (rejected=%lld)", reason,
             static_cast<long long>(m_rejectedCount));
    m_lastRejectLogMs = now;
}

}
