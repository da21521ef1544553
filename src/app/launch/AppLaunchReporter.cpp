#include "app/launch/AppLaunchReporter.h"

#include "core/log/Log.h"
#include "sdk/pharox/Events.h"

#include <QDateTime>

namespace {

constexpr char kTag[] = "AppIn";

// Read by the analytics kit from threads of its own.
std::atomic<int> g_currentHotTrigger = 0;

const char* triggerName(int trigger)
{
    return hotLaunchTriggerName(static_cast<HotLaunchTrigger>(trigger));
}

ReportParams installedGamesParams(const QString& installedGames)
{
    return {{paramKeyName(ReportParamKey::InstalledGames), installedGames.toStdString()}};
}

}

AppLaunchReporter::AppLaunchReporter(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{
}

AppLaunchReporter::~AppLaunchReporter() = default;

const char* AppLaunchReporter::currentHotTriggerName()
{
    return triggerName(g_currentHotTrigger.load());
}

bool AppLaunchReporter::canReport() const
{
    return !m_sources.reportableUserId().isEmpty();
}

void AppLaunchReporter::onSessionEstablished()
{
    if (!canReport())
        return;
    const QString userId = m_sources.reportableUserId();
    if (m_coldStartReported && !m_sessionCleared && userId == m_lastReportedUserId)
        return;
    m_sessionCleared = false;
    g_currentHotTrigger = 0;
    if (!m_analyticsReady) {
        m_coldStartPending = true;
        writeLog(LogInfo, kTag, "appIn pending: pharox channel not ready yet");
        return;
    }
    const QString games = m_sources.installedGames();
    reportAppIn(installedGamesParams(games));
    m_coldStartReported = true;
    m_lastReportedUserId = userId;
    writeLog(LogInfo, kTag, "appIn reported (cold start), userId=%s, installed_games=%s",
             qUtf8Printable(userId), qUtf8Printable(games));
}

void AppLaunchReporter::onSessionCleared()
{
    m_coldStartReported = false;
    m_lastReportedUserId.clear();
    m_sessionCleared = true;
}

void AppLaunchReporter::reportHotLaunch(int trigger)
{
    if (!canReport())
        return;
    const qint64 now = m_sources.nowMs();
    // Also a clock set back counts as too soon.
    if (m_lastHotReportMs != 0 && now - m_lastHotReportMs < kHotLaunchSpacingMs)
        return;
    m_lastHotReportMs = now;
    g_currentHotTrigger = trigger;
    if (!m_analyticsReady) {
        m_hotLaunchPending = true;
        m_pendingHotTrigger = trigger;
        return;
    }
    sendHotLaunch(trigger, "appinHot reported, trigger=%s, installed_games=%s");
}

void AppLaunchReporter::flushPending()
{
    if (m_coldStartPending) {
        m_coldStartPending = false;
        if (canReport()) {
            const QString userId = m_sources.reportableUserId();
            const QString games = m_sources.installedGames();
            reportAppIn(installedGamesParams(games));
            m_coldStartReported = true;
            m_lastReportedUserId = userId;
            writeLog(LogInfo, kTag,
                     "appIn reported (cold start, flushed after pharox ready), installed_games=%s",
                     qUtf8Printable(games));
        }
    }
    if (m_hotLaunchPending) {
        m_hotLaunchPending = false;
        sendHotLaunch(m_pendingHotTrigger,
                      "appinHot reported (flushed after pharox ready), trigger=%s, "
                      "installed_games=%s");
    }
}

void AppLaunchReporter::sendHotLaunch(int trigger, const char* logFormat)
{
    const QString games = m_sources.installedGames();
    reportAppInHot(static_cast<HotLaunchTrigger>(trigger), installedGamesParams(games));
    writeLog(LogInfo, kTag, logFormat, triggerName(trigger), qUtf8Printable(games));
}
