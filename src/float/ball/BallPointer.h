#pragma once

#include "float/ball/BallDrag.h"

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace lumiaro {

class PopupBallModel;

/// The pointer on the ball's window: a left press on the open avatar drags the window, one on
/// the docked avatar, which keeps its place, is only ever a click; the release tells a click
/// from a drag, a left double click is told, and a wheel turn over the avatar shown in the open
/// form is a zoom. It decides; the ball moves, zooms and answers. GUI thread.
class BallPointer : public QObject {
    Q_OBJECT

public:
    struct Parts {
        /// The ball's window, which a drag moves.
        const QWidget& window;
        const QWidget& avatar;
        const QWidget& dockedAvatar;
        const PopupBallModel& model;
    };

    BallPointer(Parts parts, QObject* parent);

    /// Each takes an event of the window's; true where it is used up, else the window's own
    /// handling follows.
    bool press(const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    bool release(const QMouseEvent& event);
    bool doubleClick(const QMouseEvent& event);
    /// The turn of `event` that zooms the avatar, 0 where the wheel is not the avatar's: docked,
    /// off the avatar, or while `contentShown` is false.
    int zoomTurn(const QWheelEvent& event, bool contentShown) const;

    /// A left press holds the ball, dragged or not.
    bool held() const { return drag_.active(); }
    /// Ends a press whose release will not reach the window (it went while the button was down),
    /// telling no one; true when one was held.
    bool letGo();

signals:
    /// A press on the open avatar: the window may follow the pointer from now on.
    void grabbed();
    /// The window's top-left goes to `topLeft` for the pointer, before it is kept on the screen.
    void followed(QPoint topLeft);
    /// The press ended: `dragged` when the pointer went far enough, else a click.
    void released(bool dragged);
    void doubleClicked();

private:
    Parts parts_;
    BallDrag drag_;
};

}
