#pragma once

#include "chat/model/ChatMessage.h"

#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QRect>
#include <QSize>

class QAbstractItemView;
class QFont;
class QPainter;
class QStyleOptionViewItem;
class QTextDocument;

/// Geometry and drawing of the chat rows that are not pictures: text bubbles and notice lines.
/// The size, the rectangle and the painted bubble follow the same layout, written for a column
/// 470 design pixels wide. A scale that is not positive counts as 0.6. GUI thread only.
namespace lumiaro {

class VoiceWaveAnimator;

/// The row's size for a text bubble in a row `rowWidth` wide.
QSize textBubbleSize(const ChatMessage& message, int rowWidth, double scale, int figmaWidth);

/// Where the text bubble of `message` lies within `rowRect`.
QRect textBubbleRect(const QRect& rowRect, const ChatMessage& message, double scale,
                     int figmaWidth);

/// A voice reply's tag shows its state in `waves`, or stands still without it.
void paintTextBubble(QPainter* painter, const QRect& rowRect, const ChatMessage& message,
                     const QStyleOptionViewItem& option, int figmaWidth, VoiceWaveAnimator* waves);

/// Centred white text on a blurred dark glow (the last 32 glows are kept).
void drawShadowedText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                      int radius);

/// A rounded rectangle with one square bottom corner: 1 the right one, 0 the left one; any other
/// value rounds all four.
QPainterPath bubblePath(const QRectF& rect, double radius, int squareCorner);

/// The bubble's soft shadow; with `clipTag` none falls under the voice tag above it.
void drawBubbleShadow(QPainter* painter, const QRect& rowRect, const QRectF& bubble, int tagTop,
                      int tagWidth, int tagHeight, bool clipTag, bool user, double scale);

/// At most six fading rounded rectangles growing around `rect`.
void drawSoftShadow(QPainter* painter, const QRectF& rect, const QColor& color, int layers,
                    double radius);

/// The bot's cream fill or the user's warm gradient.
void fillBubble(QPainter* painter, const QPainterPath& path, const QRectF& rect, int role);

/// The two sparkles on a bubble's corner.
void drawBubbleDecorations(QPainter* painter, const QRectF& bubble, int role, double scale);

/// The first row of the model whose time, text and sender equal the message's.
QPersistentModelIndex findMessageIndex(QAbstractItemView* view, const ChatMessage& message);

/// Number of glow pictures of notice lines held now.
int noticeShadowCacheSize();

} // namespace lumiaro
