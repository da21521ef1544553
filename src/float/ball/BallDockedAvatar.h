#pragma once

#include "float/ball/PanelSide.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QLabel;
class QWidget;

namespace lumiaro {

/// The small avatar of the docked ball: a square on the avatar's outer corner that shows the
/// middle of the character's picture, and the move of the window that puts it at its place at
/// the screen's left edge. The ball decides when it shows. GUI thread.
class BallDockedAvatar : public QObject {
    Q_OBJECT

public:
    /// `window` is the ball's window: it owns this and the label, which starts hidden.
    explicit BallDockedAvatar(QWidget& window);

    QLabel* label() const { return label_; }
    /// The label goes on the corner of `avatar` (in the window) that faces `side`, at `scale`.
    void place(const QRect& avatar, PanelSide side, double scale);
    /// The label shows the middle of `picture`, squared to its side at `scale`.
    void showPicture(const QPixmap& picture, double scale);
    /// How far the window is to move for the label to sit at its place in `available`, the
    /// screen's area, at `scale`; nothing when it is there.
    QPoint offsetToPlace(const QRect& available, double scale) const;

    /// The middle square of `picture`, where the character is, `side` pixels wide at `ratio`.
    static QPixmap head(const QPixmap& picture, int side, double ratio);

private:
    QLabel* label_;
};

}
