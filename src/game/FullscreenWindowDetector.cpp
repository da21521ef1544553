#include "game/FullscreenWindowDetector.h"

#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/OtherWindows.h"

#include <atomic>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "FullscreenWin";
constexpr int kConfirmingTicks = 2;

std::atomic<bool> g_lastRawFullscreen = false;
std::atomic<bool> g_gameWindowMinimized = false;

}

FullscreenWindowDetector::FullscreenWindowDetector(const buddy::BuddyPlayStatus& play,
                                                   QObject* parent)
    : QObject(parent)
    , m_play(play)
{
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &FullscreenWindowDetector::onTick);
}

FullscreenWindowDetector::~FullscreenWindowDetector()
{
    halt();
}

bool FullscreenWindowDetector::lastRawFullscreen()
{
    return g_lastRawFullscreen;
}

bool FullscreenWindowDetector::gameWindowMinimized()
{
    return g_gameWindowMinimized;
}

void FullscreenWindowDetector::start()
{
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.start();
    writeLog(LogInfo, kLogTag, "FullscreenWindowDetector 已启动，轮询间隔=%dms", kPollIntervalMs);
}

void FullscreenWindowDetector::halt()
{
    m_pollTimer.stop();
    m_gameWindow = platform::WindowHandle::none;
    writeLog(LogInfo, kLogTag, "FullscreenWindowDetector 已停止");
}

void FullscreenWindowDetector::stop()
{
    m_pollTimer.stop();
    m_gameWindow = platform::WindowHandle::none;
    // The next game must not inherit this one's full screen: whoever stepped aside for it is
    // told that it is over.
    const bool wasFullscreen = m_reportedFullscreen;
    m_reportedFullscreen = false;
    m_candidateFullscreen = false;
    m_stableTicks = 0;
    g_lastRawFullscreen = false;
    g_gameWindowMinimized = false;
    writeLog(LogInfo, kLogTag, "FullscreenWindowDetector 已停止");
    if (wasFullscreen)
        emit fullscreenWindowChanged(false);
}

void FullscreenWindowDetector::onTick()
{
    const int gameId = m_play.currentGameId().toInt();
    const platform::WindowHandle window =
        gameId != 0 && m_findWindow ? m_findWindow(gameId) : platform::WindowHandle::none;
    if (window != m_gameWindow) {
        m_gameWindow = window;
        emit gameWindowChanged(quint64(window));
    }
    const bool hasWindow = window != platform::WindowHandle::none;
    const bool value = hasWindow && platform::windows::isFullScreen(window);
    if (value == m_candidateFullscreen) {
        ++m_stableTicks;
    } else {
        m_candidateFullscreen = value;
        m_stableTicks = 1;
    }
    g_lastRawFullscreen = value;
    g_gameWindowMinimized =
        !hasWindow || !platform::windowExists(window) || platform::windows::isMinimized(window);
    if (m_stableTicks < kConfirmingTicks || value == m_reportedFullscreen)
        return;
    m_reportedFullscreen = value;
    writeLog(LogInfo, kLogTag,
             value ? "检测到游戏进入独占全屏(FSE)，隐藏悬浮窗"
                   : "游戏退出独占全屏(FSE)，恢复悬浮窗");
    emit fullscreenWindowChanged(value);
}

}
