/*
 * Times one play session with an elapsed clock and a single-shot timer that is armed anew after
 * each tick. Each timeout reads its seconds from the clock instead of counting ticks, so a late
 * tick neither adds up nor shifts the later ones. Stopping freezes the total, which stays readable
 * until the next start.
 */
#include "game/PlayTimer.h"

#include "core/log/Log.h"

#include <QDateTime>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PlayTimer";
constexpr int kTickIntervalMs = 1000;
constexpr qint64 kMsPerSecond = 1000;
/// Each tick lands this far past a whole second, so that rounding never reports it early.
constexpr qint64 kTickLeadMs = 1040;

QString twoDigits(qint64 value)
{
    // The width is a minimum: 7 gives "07", 100 stays "100".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}

QString formatPlayDuration(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    // 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(seconds / 3600), twoDigits(seconds % 3600 / 60), twoDigits(seconds % 60));
}

PlayTimer::PlayTimer(QObject* parent)
    : QObject(parent)
{
    m_tickTimer.setParent(this);
    // A coarse timer may be off by 5 %, about 50 ms here; that exceeds the 40 ms lead and could
    // tick before the whole second.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setInterval(kTickIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &PlayTimer::onTickTimeout, Qt::UniqueConnection);
}

void PlayTimer::start(const Start& record)
{
    if (m_running)
        return;
    m_gameSessionId = record.gameSessionId;
    m_gameId = record.gameId;
    m_botId = record.botId;
    // Wall-clock text for the log lines only; the seconds come from m_elapsed.
    m_startTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_elapsed.start();
    m_totalSeconds = 0;
    m_running = true;
    logLine("start", 0);
    emit ticked(0, formatPlayDuration(0));
    m_lastTickMs = 0;
    m_lastTickSeconds = 0;
    rearm();
}

void PlayTimer::onTickTimeout()
{
    // A slot that stops the timer during ticked() returns to a rearm(), so one more timeout can
    // arrive; it ends here.
    if (!m_running)
        return;
    const qint64 ms = m_elapsed.elapsed();
    const qint64 total = ms / kMsPerSecond;
    // From 4 to 5 is normal; from 4 to 6 is logged, and second 5 is never emitted.
    if (m_lastTickSeconds >= 0 && total - m_lastTickSeconds > 1) {
        writeLog(LogWarning, kLogTag,
                 "tick 跳秒: %lld -> %lld（相邻节拍实际间隔 %lld ms，疑似主线程阻塞）",
                 static_cast<long long>(m_lastTickSeconds), static_cast<long long>(total),
                 static_cast<long long>(ms - m_lastTickMs));
    }
    m_lastTickMs = ms;
    m_lastTickSeconds = total;
    emit ticked(total, formatPlayDuration(total));
    rearm();
}

void PlayTimer::rearm()
{
    // Aims at 40 ms past the next whole second: at 5300 ms elapsed it waits 1040 - 300 = 740 ms
    // and fires at 6040.
    m_tickTimer.start(static_cast<int>(kTickLeadMs - m_elapsed.elapsed() % kMsPerSecond));
}

void PlayTimer::stop()
{
    if (!m_running)
        return;
    const qint64 ms = m_elapsed.elapsed();
    m_running = false;
    m_tickTimer.stop();
    m_totalSeconds = ms / kMsPerSecond;
    logLine("stop", m_totalSeconds);
}

qint64 PlayTimer::totalSeconds() const
{
    return m_running ? m_elapsed.elapsed() / kMsPerSecond : m_totalSeconds;
}

void PlayTimer::logLine(const char* name, qint64 seconds) const
{
    // The billed minutes round up: 0 seconds give 0, 60 give 1 and 61 give 2.
    writeLog(LogInfo, kLogTag,
             "%s game_sessionid=%s game_id=%s bot_id=%s start_time=%s duration=%s "
             "total_seconds=%lld billed_minutes_ceil=%lld",
             name, qUtf8Printable(m_gameSessionId), qUtf8Printable(m_gameId),
             qUtf8Printable(m_botId), qUtf8Printable(m_startTimeText),
             qUtf8Printable(formatPlayDuration(seconds)), static_cast<long long>(seconds),
             static_cast<long long>((seconds + 59) / 60));
}

}
