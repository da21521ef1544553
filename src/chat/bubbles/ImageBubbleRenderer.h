#pragma once

#include "chat/model/ChatMessage.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSize>

class QAbstractItemView;
class QPainter;

/// Picture bubbles of the chat list: their size, their painting (loading, loaded, animated,
/// failed) and the loading of their pictures into `BubblePixmapCache`. Sizes are design pixels;
/// a scale that is not positive counts as 0.6. GUI thread only.
namespace lumiaro::ImageBubbleRenderer {

/// The picture's known size (playing animation, cache, or the address's "w" and "h"); (-1, -1).
QSize sourceSize(const QString& address);
/// The "w" and "h" of the address's query when both are positive numbers; else (-1, -1).
QSize sizeFromUrl(const QString& address);
/// Before narrowing to the row: 128 × 128 while generating or without a known size.
QSize displaySize(const ChatMessage& message, const QSize& landscapeBox, const QSize& portraitBox,
                  double scale);
/// The bubble within the row, narrowed to the row when needed.
QRectF bubbleGeometry(const QRect& itemRect, const ChatMessage& message, const QSize& landscapeBox,
                      const QSize& portraitBox, double scale);

void paint(QPainter* painter, const QRect& itemRect, const ChatMessage& message,
           const QSize& landscapeBox, const QSize& portraitBox, double scale);

/// Loads the picture once per address; the row is repainted (and laid out again when its size
/// turns out different) and its failure flag kept in the model.
void startAsyncLoad(const QString& address, const QPersistentModelIndex& index,
                    QAbstractItemView* view, QObject* context, const QSize& landscapeBox,
                    const QSize& portraitBox, double scale);

/// Repaints of one 16 ms window are served together.
void scheduleRowRepaint(const QPersistentModelIndex& index, QPointer<QAbstractItemView> view,
                        bool relayout);

/// The repaint requests waiting for the next flush.
int pendingRowRepaints();

} // namespace lumiaro::ImageBubbleRenderer
