#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace lumiaro {

class StrategyVideoWatch;

/// When the strategy window closes itself after a video: a while after the video of a request
/// played to its end, unless it is sought or played again in between. A video that never played
/// arms nothing. GUI thread.
class StrategyAutoClose : public QObject {
    Q_OBJECT

public:
    static constexpr int kAutoCloseMs = 3000;

    explicit StrategyAutoClose(int delayMs = kAutoCloseMs, QObject* parent = nullptr);

    /// A new request: disarmed, and its video has not played yet.
    void reset();
    /// Disarmed (a seek, or content that is no video); what played stays known.
    void cancel();
    /// The video plays: disarmed, and it has played.
    void playing();
    /// The video of `requestId` reached its end: armed when it had played since the last arming.
    void ended(quint64 requestId);
    bool armed() const { return m_timer.isActive(); }

    /// Hears the play, the end and the seeks that `watch` tells, of the requests for which
    /// `current` holds only; `watch` outlives this.
    void follow(const StrategyVideoWatch& watch, std::function<bool(quint64)> current);

signals:
    /// The delay after the end of the video of `requestId` passed.
    void due(quint64 requestId);

private:
    QTimer m_timer;
    quint64 m_requestId = 0;
    bool m_hasPlayed = false;
};

}
