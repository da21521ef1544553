/*
 * Decides when a launch report is due and sends the reports in order. Session events and hot
 * launches are checked for a user, for repeats and for m_analyticsReady; what comes too early
 * leaves a pending flag, which flushPending later turns into a report. Each report is queued in
 * m_outbox by send, which also starts its scan; sendReady releases finished ones from the front,
 * and deliver hands them to the analytics functions.
 */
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
    // The same user established again without a clear in between is not reported twice; another
    // user, or the same one after onSessionCleared, is.
    if (m_coldStartReported && !m_sessionCleared && userId == m_lastReportedUserId)
        return;
    m_sessionCleared = false;
    g_currentHotTrigger = 0;
    if (!m_analyticsReady) {
        // m_coldStartReported stays false, so further sessions before readiness only set this flag
        // again, and one report follows, for the user signed in at the flush.
        m_coldStartPending = true;
        writeLog(LogInfo, kTag, "appIn pending: pharox channel not ready yet");
        return;
    }
    send({.kind = Outgoing::Kind::ColdStart, .userId = userId});
    m_coldStartReported = true;
    m_lastReportedUserId = userId;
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
    // Recorded even when the report is only held: after a launch at 5000, one at 5999 is dropped
    // and one at 6000 passes.
    m_lastHotReportMs = now;
    g_currentHotTrigger = trigger;
    if (!m_analyticsReady) {
        m_hotLaunchPending = true;
        // There is one slot, so a later held launch replaces the trigger and only the latest is
        // flushed.
        m_pendingHotTrigger = trigger;
        return;
    }
    send({.kind = Outgoing::Kind::HotLaunch,
          .trigger = trigger,
          .logFormat = "appinHot reported, trigger=%s, installed_games=%s"});
}

void AppLaunchReporter::flushPending()
{
    // The cold start is queued ahead of the hot launch. Readiness is not tested here, so
    // setAnalyticsReady belongs before this call.
    if (m_coldStartPending) {
        m_coldStartPending = false;
        if (canReport()) {
            const QString userId = m_sources.reportableUserId();
            send({.kind = Outgoing::Kind::FlushedColdStart, .userId = userId});
            m_coldStartReported = true;
            m_lastReportedUserId = userId;
        }
    }
    if (m_hotLaunchPending) {
        m_hotLaunchPending = false;
        send({.kind = Outgoing::Kind::HotLaunch,
              .trigger = m_pendingHotTrigger,
              .logFormat = "appinHot reported (flushed after pharox ready), trigger=%s, "
                           "installed_games=%s"});
    }
}

void AppLaunchReporter::send(Outgoing report)
{
    auto waiting = std::make_shared<Outgoing>(std::move(report));
    // Queued before the scan starts, so the order is that of the calls to send. The continuation
    // runs in this object's thread, which keeps m_outbox free of locking.
    m_outbox.push_back(waiting);
    m_sources.installedGames().then(this, [this, waiting](const QString& games) {
        waiting->installedGames = games;
        sendReady();
    });
}

void AppLaunchReporter::sendReady()
{
    // If the second report's scan ends first, the front still has no value and nothing leaves;
    // when the first ends, both go in order. An empty list of games is still a value and does not
    // block.
    while (!m_outbox.empty() && m_outbox.front()->installedGames) {
        const std::shared_ptr<Outgoing> report = m_outbox.front();
        m_outbox.pop_front();
        deliver(*report);
    }
}

void AppLaunchReporter::deliver(const Outgoing& report)
{
    const QString& games = *report.installedGames;
    switch (report.kind) {
    case Outgoing::Kind::ColdStart:
        reportAppIn(installedGamesParams(games));
        writeLog(LogInfo, kTag, "appIn reported (cold start), userId=%s, installed_games=%s",
                 qUtf8Printable(report.userId), qUtf8Printable(games));
        break;
    case Outgoing::Kind::FlushedColdStart:
        reportAppIn(installedGamesParams(games));
        writeLog(LogInfo, kTag,
                 "appIn reported (cold start, flushed after pharox ready), installed_games=%s",
                 qUtf8Printable(games));
        break;
    case Outgoing::Kind::HotLaunch:
        reportAppInHot(static_cast<HotLaunchTrigger>(report.trigger), installedGamesParams(games));
        // The format comes from the report, so each hot launch must supply one with two %s, the
        // trigger name before the games.
        writeLog(LogInfo, kTag, report.logFormat, triggerName(report.trigger),
                 qUtf8Printable(games));
        break;
    }
}
