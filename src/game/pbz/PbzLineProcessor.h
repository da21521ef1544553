#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumiaro {

/// The clocks and limits of the game-data receiver. The defaults are those of the protocol; tests
/// shorten them or stop the clocks.
struct PbzReceiverTiming {
    /// Milliseconds of a clock that only moves forward.
    std::function<qint64()> steadyMs;
    /// Whole seconds since the Unix epoch.
    std::function<qint64()> epochSeconds;
    qint64 staleAfterMs = 5000;
    qint64 rejectLogEveryMs = 10000;
    unsigned long tickMs = 20;
    qint64 retryAfterMs = 1000;
    qint64 listenLogEveryMs = 10000;
    /// A writer that ends no line for this long is let go, so that the next one gets in. The game
    /// writes a line every 500 ms, and its sender reconnects within a second when a line is due,
    /// so ten missed lines cost a live writer nothing; it is also when the data counts as stale.
    qint64 clientIdleLimitMs = 5000;

    /// The defaults on the system's clocks.
    static PbzReceiverTiming system();
};

/// Cuts one client's byte stream into lines and accepts the lines that are valid snapshots, fresh,
/// and newer than what was accepted before on their stream. Its tables outlive the clients of one
/// pipe instance; only the buffer and the staleness start anew with each client.
class PbzLineProcessor {
public:
    static constexpr qsizetype kMaxLineBytes = 65536;
    using Deliver = std::function<void(const QJsonObject& snapshot)>;

    PbzLineProcessor(Deliver deliver, PbzReceiverTiming timing);

    /// Appends received bytes and handles every complete line in order. False when the stream is
    /// broken (a line longer than 65,536 bytes, or as many bytes without a line feed): the client
    /// must be dropped.
    bool append(const char* bytes, qsizetype count);
    /// A client came or went: the buffer empties and staleness starts anew.
    void resetStream();
    /// Logs once when no valid snapshot has come for a while on a connected client.
    void checkStale();
    /// One line, line feed included.
    void processLine(const QByteArray& line);

    qint64 rejectedCount() const { return m_rejectedCount; }

private:
    /// Counts the rejection and logs it, at most once per interval.
    void reject(const char* reason);
    std::optional<QJsonObject> parseSnapshot(const QByteArray& line) const;
    bool isFresh(const QJsonObject& snapshot) const;
    bool recordIfNewer(const QString& streamId, qint64 seq);

    Deliver m_deliver;
    PbzReceiverTiming m_timing;
    QByteArray m_buffer;
    std::optional<qint64> m_staleSinceMs;
    bool m_stale = false;
    std::optional<qint64> m_lastRejectLogMs;
    qint64 m_rejectedCount = 0;
    QHash<QString, qint64> m_lastSeqByStream;
    QStringList m_recentStreams;
};

}
