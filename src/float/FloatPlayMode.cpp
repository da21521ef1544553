/*
 * Runs a fixed series of link callbacks when play begins or ends, and sends notices and the
 * no-game hint to the ball or the page. onPlayingChanged makes sure of the ball, passes on the new
 * state, then enters enterPlay or leavePlay. Nothing is remembered between calls besides the
 * links.
 */
#include "float/FloatPlayMode.h"

#include "core/log/Log.h"
#include "game/PlaySession.h"

#include <exception>
#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";

}

FloatPlayMode::FloatPlayMode(Links links)
    : m_links(std::move(links))
{
}

void FloatPlayMode::onPlayingChanged(bool playing)
{
    try {
        if (!m_links.ballReady())
            return;
        m_links.showPlaying(playing);
        if (playing)
            enterPlay();
        else
            leavePlay();
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onPlayingChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onPlayingChanged unknown exception");
    }
}

void FloatPlayMode::enterPlay()
{
    m_links.watchGameMicKeys();
    m_links.enterPlayForm();
    if (m_links.pageCallOff())
        m_links.startPageCall();
    m_links.announceShown();
    // True means the watch was not running until now, so play was entered by a path that had not
    // started it; the log records that.
    if (m_links.startFullscreenWatch()) {
        writeLog(LogInfo, kTag,
                 "onPlayingChanged(true): detector 未启动，兜底补启动（非 "
                 "Coordinator::OnGameProcessStarted 路径进入陪玩）");
    }
    // Comes last: a throw in a step above reaches onPlayingChanged, and play is not reported as
    // begun.
    m_links.reportPlayBegan();
}

void FloatPlayMode::leavePlay()
{
    m_links.quietSpeech();
    m_links.unwatchGameMicKeys();
    m_links.reportPlayEnded();
    m_links.leavePlayForm();
}

void FloatPlayMode::showNotice(const PlayNotice& notice)
{
    switch (notice.place) {
    case PlayNotice::Place::PageWindow:
        return;
    case PlayNotice::Place::Ball:
        m_links.toastOnBall(notice.text);
        return;
    case PlayNotice::Place::Page:
        m_links.toastOnPage(notice.text);
        return;
    }
}

void FloatPlayMode::showNoGameHint(const QString& hint)
{
    if (m_links.ballReady()) {
        if (m_links.ballMinimized())
            m_links.showMiniSpeech(hint);
        else
            m_links.showChatLine(hint);
    }
    // Sent whether or not the ball could be built, so the hint has a place either way.
    m_links.toastOnPage(hint);
}

}
