#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class QScreen;
class QWidget;

namespace lumiaro {

/// Where the ball's window stands: moved only so far that the character stays on the screen it
/// is over, stored for the character where the user drags it, and remembered while the ball is
/// docked so that it opens where it was. GUI thread.
class BallWindowPlace {
public:
    /// `window` outlives this.
    explicit BallWindowPlace(QWidget& window);

    /// The screen under `point`, else the primary one.
    static QScreen* screenAt(QPoint point);

    /// Where the window's top-left goes instead of `proposed` so that `content`, a child of the
    /// window, stays on the screen it would be over; `proposed` without content.
    QPoint keepingVisible(QPoint proposed, const QWidget* content) const;

    /// The window was dragged here: this is where the ball of `agentId` goes from now on
    /// (nothing is stored without a character).
    void storeDragged(const QString& agentId) const;
    /// Where the user left the ball of `agentId`, if anywhere.
    static std::optional<QPoint> stored(const QString& agentId);

    /// The ball docks: where it stands now is where it opens again.
    void rememberOpen();
    QPoint openPlace() const { return open_; }

private:
    QWidget& window_;
    QPoint open_;
};

}
