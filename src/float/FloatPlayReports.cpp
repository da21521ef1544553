/*
 * Sends the analytics reports around play, through the shared reporter and, for the bound page's
 * room, through a link. playBegan and playEnded bracket a session; characterChanged repeats part
 * of the start while play runs. The once-per-play memory sits in the reporter, so resetGameReports
 * has to come before a start is to count again.
 */
#include "float/FloatPlayReports.h"

#include "core/log/Log.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatFullscreenWatch.h"
#include "game/BuddyPlayStatus.h"

#include <exception>
#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";

}

FloatPlayReports::FloatPlayReports(FloatAnalyticsReporter& reporter,
                                   const buddy::BuddyPlayStatus& play,
                                   const FloatFullscreenWatch& watch, Links links)
    : m_reporter(reporter)
    , m_play(play)
    , m_watch(watch)
    , m_links(std::move(links))
{
}

void FloatPlayReports::playBegan()
{
    m_reporter.reportGameStartEvent();
    m_links.reportPlayStart();
    // Both readings are taken up front so that the log shows them side by side. Either one is
    // enough: committed=false with raw=true still reports full screen.
    const bool committed = m_watch.confirmed();
    const bool raw = m_links.rawFullscreen();
    writeLog(LogInfo, kTag, "onPlayingChanged(true): FSE check committed=%s raw=%s",
             committed ? "true" : "false", raw ? "true" : "false");
    if (committed || raw)
        m_reporter.reportGameFullScreenEvent();
}

void FloatPlayReports::playEnded()
{
    m_reporter.resetGameReports();
    m_reporter.reportBuddyPlayEnd();
}

void FloatPlayReports::characterChanged(const QString& agentId)
{
    try {
        writeLog(LogInfo, kTag, "onCurrentAgentIdChanged: agent_id='%s'", qUtf8Printable(agentId));
        if (!m_play.playing())
            return;
        // The new character gets reports of its own.
        m_reporter.resetGameReports();
        m_reporter.reportGameStartEvent();
        // The raw reading alone decides here, and reportPlayStart is not called again: a change of
        // character goes to the reporter, not to the room.
        if (m_links.rawFullscreen())
            m_reporter.reportGameFullScreenEvent();
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onCurrentAgentIdChanged exception: agent_id=%s err=%s",
                 qUtf8Printable(agentId), error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onCurrentAgentIdChanged unknown exception: agent_id=%s",
                 qUtf8Printable(agentId));
    }
}

}
