#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace lumiaro {

/// "hh:mm:ss" of a duration; negative counts as 0 and the hours are not limited to two digits.
QString formatPlayDuration(qint64 seconds);

/// The clock of the running play session: one tick a second, about 40 ms after each whole second
/// of elapsed time, so that a skipped second shows a stalled GUI thread.
class PlayTimer : public QObject {
    Q_OBJECT

public:
    struct Start {
        QString gameSessionId;
        QString gameId;
        QString botId;
    };

    explicit PlayTimer(QObject* parent = nullptr);

    /// Ignored while a session is timed: the first session's ids and start time stay.
    void start(const Start& record);
    /// Ignored when nothing is timed; emits no tick.
    void stop();
    bool running() const { return m_running; }
    /// The live seconds while running, else those of the last stopped session (0 before any).
    qint64 totalSeconds() const;

signals:
    void ticked(qlonglong total_seconds, QString text);

private slots:
    void onTickTimeout();

private:
    void rearm();
    void logLine(const char* name, qint64 seconds) const;

    QTimer m_tickTimer;
    QElapsedTimer m_elapsed;
    QString m_gameSessionId;
    QString m_gameId;
    QString m_botId;
    QString m_startTimeText;
    bool m_running = false;
    qint64 m_totalSeconds = 0;
    qint64 m_lastTickMs = -1;
    qint64 m_lastTickSeconds = -1;
};

}
