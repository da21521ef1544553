/*
 * Drives the floating window through the platform layer: stacking, keyboard focus and the region
 * open to the pointer. Calls that need the native window do nothing while there is none. `present`
 * belongs after a showing, and `setInputRegion` after that, since `present` forgets that a region
 * was set.
 */
#include "float/ball/BallDesktopPresence.h"

#include "core/log/Guarded.h"
#include "platform/desktop/FloatingWindow.h"

#include <QWidget>
#include <QWindow>

namespace lumiaro {

BallDesktopPresence::BallDesktopPresence(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    window.setWindowFlags(platform::floatingWindowFlags());
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_NoSystemBackground);
    window.setAttribute(Qt::WA_NativeWindow);
    window.setAttribute(Qt::WA_MouseTracking);
    top_most_.setInterval(kTopMostMs);
    connect(&top_most_, &QTimer::timeout, this,
            [this] { guarded("VyrPopupBall", "ensureTopMost: 异常", [&] { raise(); }); });
}

void BallDesktopPresence::setRunning(bool running)
{
    // The first raise comes one interval after the start, not at once.
    if (running)
        top_most_.start();
    else
        top_most_.stop();
}

void BallDesktopPresence::raise()
{
    if (!window_.windowHandle())
        return;
    window_.raise();
    // The focus setting is applied again with each raise, from the last wish and not from the
    // window's state.
    setTakesFocus(focus_wanted_);
}

void BallDesktopPresence::setTakesFocus(bool takes)
{
    if (QWindow* window = window_.windowHandle())
        platform::setTakesFocus(*window, takes);
}

void BallDesktopPresence::wantFocus(bool wanted)
{
    focus_wanted_ = wanted;
    // The window must be allowed the focus before it is activated. Withdrawing the wish only
    // forbids the focus and does not deactivate the window.
    setTakesFocus(wanted);
    if (wanted)
        window_.activateWindow();
}

bool BallDesktopPresence::takesRegion() const
{
    return window_.windowHandle() && window_.testAttribute(Qt::WA_WState_Created);
}

void BallDesktopPresence::setInputRegion(const QRegion& region)
{
    QWindow* window = window_.windowHandle();
    // A region given too early is not remembered; the caller has to give it again, and
    // `takesRegion` tells when that works.
    if (!window || !window_.testAttribute(Qt::WA_WState_Created))
        return;
    // The flag matters for an empty region, which equals the initial `region_` though the window
    // was never given it.
    if (region == region_ && region_set_)
        return;
    region_ = region;
    platform::setInputRegion(*window, region);
    region_set_ = true;
}

void BallDesktopPresence::present()
{
    if (QWindow* window = window_.windowHandle())
        platform::makeFloating(*window);
    region_set_ = false;
}

}
