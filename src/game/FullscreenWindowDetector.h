#pragma once

#include "platform/desktop/WindowHandle.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// While a game is played, notices every half second whether its window holds the screen in
/// full screen, and which window it is. A change of full screen is told once two ticks in a row
/// have seen it. GUI thread.
class FullscreenWindowDetector : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 500;

    /// The window of a game id, or none. Until one is given no game window is ever found.
    using WindowFinder = std::function<platform::WindowHandle(int gameId)>;

    /// Looks for the window of the game that `play` plays; `play` must outlive it.
    explicit FullscreenWindowDetector(const buddy::BuddyPlayStatus& play,
                                      QObject* parent = nullptr);
    ~FullscreenWindowDetector() override;

    void setWindowFinder(WindowFinder finder) { m_findWindow = std::move(finder); }

    void start();
    /// Stops as the played game ends, and forgets what it saw, so that the next game starts from
    /// a windowed state: a full screen that was told is told over.
    void stop();
    /// Stops polling and tells nothing, as the program ends; what was seen stays as it was.
    void halt();
    bool running() const { return m_pollTimer.isActive(); }

    /// The latest tick's full-screen state, before the two-tick confirmation. Any thread.
    static bool lastRawFullscreen();
    /// True when the latest tick found no game window or found it minimised. Any thread.
    static bool gameWindowMinimized();

signals:
    void fullscreenWindowChanged(bool isFullscreen);
    void gameWindowChanged(quint64 window);

public slots:
    void onTick();

private:
    const buddy::BuddyPlayStatus& m_play;
    QTimer m_pollTimer;
    bool m_reportedFullscreen = false;
    bool m_candidateFullscreen = false;
    int m_stableTicks = 0;
    platform::WindowHandle m_gameWindow = platform::WindowHandle::none;
    WindowFinder m_findWindow;
};

}
