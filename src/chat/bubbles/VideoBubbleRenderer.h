#pragma once

#include "chat/model/ChatMessage.h"

#include <QModelIndex>
#include <QRect>
#include <QSize>

#include <functional>

class QAbstractItemView;
class QPainter;

/// Video bubbles of the chat list: the cover with a play icon, darker under the pointer. Covers
/// are loaded once, scaled to the bubble's pixels and kept in `BubblePixmapCache`. GUI thread only.
namespace lumiaro::VideoBubbleRenderer {

QRect bubbleRect(const QRect& itemRect, const ChatMessage& message, const QSize& landscapeBox,
                 const QSize& portraitBox, double scale);

void paint(QPainter* painter, const QRect& itemRect, const ChatMessage& message,
           const QSize& landscapeBox, const QSize& portraitBox, double scale);

/// Once per message and address, unless the cover failed before or is cached.
void startCoverLoad(const ChatMessage& message, const QModelIndex& index, QAbstractItemView* view,
                    QObject* context, const QSize& landscapeBox, const QSize& portraitBox,
                    double scale);

/// Follows the pointer over `view`'s viewport (viewport coordinates).
void updateHover(QAbstractItemView* view, const QPoint& position);
/// Nothing hovered; the cursor comes back.
void resetHover();
/// As `resetHover`, and no new hover for 120 ms (the list scrolls under a still pointer).
void clearHover();
void repaintHoverArea();

/// The wall clock, in ms since the epoch, that the quiet time after a scroll is measured by.
void setClock(std::function<qint64()> nowMs);

/// The element id of the bubble under the pointer; 0 none.
qint64 hoveredElementId();
QRect hoverRect();

/// The source rectangle of a `pixmapSize` picture that fills `target` by a centred crop.
QRect centreCrop(const QSize& pixmapSize, const QSize& target);

} // namespace lumiaro::VideoBubbleRenderer
