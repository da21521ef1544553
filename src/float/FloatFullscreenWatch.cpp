/*
 * Puts a full-screen detector between the played game and the ball. start and stop drive the
 * detector, and a confirmed change handed to onFullscreenWindowChanged hides or restores the ball
 * through the Ball callbacks. The watch holds no ball itself, so these callbacks decide whether
 * there is one and whether it may come back.
 */
#include "float/FloatFullscreenWatch.h"

#include "core/log/Log.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlaySession.h"
#include "vision/capture/FindGameWindow.h"

#include <exception>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";

}

FloatFullscreenWatch::FloatFullscreenWatch(const buddy::BuddyPlayStatus& play, Ball ball,
                                           QObject* parent)
    : QObject(parent)
    , m_detector(new FullscreenWindowDetector(play, this))
    , m_ball(std::move(ball))
{
}

bool FloatFullscreenWatch::start()
{
    // The answer tells the caller whether this call changed anything; a second start in a row does
    // nothing.
    if (m_detector->running())
        return false;
    m_detector->start();
    return true;
}

bool FloatFullscreenWatch::stop()
{
    if (!m_detector->running())
        return false;
    m_detector->stop();
    // A state confirmed for the last game must not be read as that of the next one. The ball is
    // not shown from here.
    m_confirmed = false;
    return true;
}

void FloatFullscreenWatch::halt()
{
    // The float window is going: the ball must not come back for a full screen that ends with it.
    m_detector->halt();
}

void FloatFullscreenWatch::followGameWindows(PlaySession& session)
{
    m_detector->setWindowFinder(vision::FindGameWindow);
    connect(
        m_detector, &FullscreenWindowDetector::gameWindowChanged, this,
        [&session](quint64 window) { session.followGameWindow(platform::WindowHandle(window)); });
    writeLog(LogInfo, kTag, "FullscreenWindowDetector created (start/stop driven by game process)");
}

void FloatFullscreenWatch::onFullscreenWindowChanged(bool fullscreen)
{
    try {
        writeLog(LogInfo, kTag, "onFullscreenWindowChanged: fs=%s", fullscreen ? "true" : "false");
        // Stored before the ball is asked for, so confirmed() is right even when no ball can be
        // built.
        m_confirmed = fullscreen;
        if (!m_ball.ready())
            return;
        if (fullscreen) {
            // Hidden before the report, so a report that throws leaves the ball out of the game's
            // way.
            m_ball.hide();
            writeLog(LogInfo, kTag, "enter fullscreen game → hide float window");
            m_ball.reportFullScreen();
            return;
        }
        if (!m_ball.restoreWanted())
            return;
        m_ball.show();
        writeLog(LogInfo, kTag, "exit fullscreen game → restore float window");
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onFullscreenWindowChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onFullscreenWindowChanged unknown exception");
    }
}

}
