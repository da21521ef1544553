#include "float/ball/BallWindowShowing.h"

#include "core/log/Log.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallHoverWatch.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <utility>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallWindowShowing::BallWindowShowing(Parts parts, Links links)
    : parts_(parts)
    , links_(std::move(links))
{
}

void BallWindowShowing::leaveEmptyFrame()
{
    QWidget& window = parts_.window;
    if (!window.isVisible())
        return;
    // A compositor may keep the last frame of a hidden window: leave it an empty one.
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<bool> shown;
    for (QWidget* child : children) {
        shown.append(child->isVisible());
        child->hide();
    }
    window.repaint();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i]->setVisible(shown[i]);
}

void BallWindowShowing::present()
{
    try {
        QWidget& window = parts_.window;
        if (!window.isVisible())
            return;
        presentNow();
        writeLog(LogInfo, kTag, "forcePresentWindow: visible=%d minimized=%d hwnd=%p",
                 int(window.isVisible()), int(links_.minimized()),
                 static_cast<void*>(window.windowHandle()));
        // The compositor may take the window only after the events waiting: present it once
        // more then, unless it went or hid meanwhile.
        QPointer<QWidget> self(&window);
        QTimer::singleShot(0, &window, [this, self] {
            try {
                if (self && self->isVisible())
                    presentNow();
            } catch (...) {
                writeLog(LogWarning, kTag, "forcePresentWindow deferred threw");
            }
        });
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "forcePresentWindow exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "forcePresentWindow unknown exception");
    }
}

void BallWindowShowing::presentNow()
{
    parts_.presence.present();
    links_.updateInputRegion();
    parts_.window.update();
}

void BallWindowShowing::setRunning(bool running)
{
    // Nothing ticks for a hidden ball.
    parts_.presence.setRunning(running);
    parts_.hover.setRunning(running);
}

}
