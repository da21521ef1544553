/*
 * Turns the window's mouse and wheel events into drags, clicks and zoom turns. press starts a drag
 * record, move turns it into window positions, and release ends it and tells whether it was a drag
 * or a click. That one record is shared by all three, so held() and the later events depend on the
 * press having landed on an avatar.
 */
#include "float/ball/BallPointer.h"

#include "float/ball/PopupBallModel.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

namespace lumiaro {
namespace {

// geometry() is in the parent's coordinates, so the point must be given in the same ones.
bool shownAt(const QWidget& widget, QPoint point)
{
    return widget.isVisible() && widget.geometry().contains(point);
}

}

BallPointer::BallPointer(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(parts)
{
}

bool BallPointer::press(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    // A new press ends any earlier one, whose release went elsewhere: the window must not
    // follow the pointer from a press long gone.
    letGo();
    const QPoint at = event.position().toPoint();
    const QPoint global = event.globalPosition().toPoint();
    if (shownAt(parts_.avatar, at)) {
        // The drag works in global coordinates, because positions inside the window shift as the
        // window itself moves.
        drag_.press(global, parts_.window.frameGeometry().topLeft());
        emit grabbed();
        return true;
    }
    if (parts_.model.minimized() && shownAt(parts_.dockedAvatar, at)) {
        // The docked avatar cannot be dragged, but a press on it is still a click.
        drag_.press(global, parts_.window.frameGeometry().topLeft());
        return true;
    }
    return false;
}

bool BallPointer::move(const QMouseEvent& event)
{
    // Docked, a move is used up without a signal, so the window stays put even with a press held.
    if (parts_.model.minimized())
        return true;
    if (!drag_.active() || !(event.buttons() & Qt::LeftButton))
        return false;
    emit followed(drag_.windowAt(event.globalPosition().toPoint()));
    return true;
}

bool BallPointer::release(const QMouseEvent& event)
{
    // With no press held, as after letGo, the release is left to the window.
    if (event.button() != Qt::LeftButton || !drag_.active())
        return false;
    emit released(drag_.release(event.globalPosition().toPoint()));
    return true;
}

bool BallPointer::letGo()
{
    // A fresh record replaces the old one, whose state tells whether a press was held; no released
    // signal goes out.
    return std::exchange(drag_, BallDrag{}).active();
}

bool BallPointer::doubleClick(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    emit doubleClicked();
    return true;
}

int BallPointer::zoomTurn(const QWheelEvent& event, bool contentShown) const
{
    const int delta = event.angleDelta().y();
    if (parts_.model.minimized() || !contentShown || delta == 0
        || !shownAt(parts_.avatar, event.position().toPoint()))
        return 0;
    // The raw turn is passed on with its sign, usually 120 or -120 for one notch.
    return delta;
}

}
