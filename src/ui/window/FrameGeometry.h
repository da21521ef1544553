#pragma once

#include <QRect>

namespace lumiaro {

/// Keeps a window at a ratio, and no smaller than `minimum`, while the user resizes it.
struct AspectLock {
    QSize ratio;
    QSize minimum;
};

/// What may be dragged of a window's rim.
struct ResizeBorder {
    int thickness = 0;
    Qt::Orientations directions;
    bool cornersOnly = false;
};

/// The edges that a press at `point` drags; none inside the rim.
Qt::Edges resizeEdgesAt(QPoint point, QSize windowSize, const ResizeBorder& border);

/// The size of a window whose `edges` were dragged by `delta`.
QSize draggedSize(QSize start, Qt::Edges edges, QPoint delta);

/// `proposed`, grown to the lock's ratio and minimum.
QSize aspectSized(QSize proposed, const AspectLock& lock);

/// `start` at a new size, with the sides opposite the dragged `edges` kept in place.
QRect anchoredRect(const QRect& start, Qt::Edges edges, QSize size);

}
