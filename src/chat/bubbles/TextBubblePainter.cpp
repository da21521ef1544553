/*
 * Measures, places and paints the text bubble of a chat message, and draws white text with a
 * blurred dark glow. layOut turns a message into a wrapped document; textBubbleSize and
 * textBubbleRect use it at the caller's scale, paintTextBubble at scale 1. Painting goes from back
 * to front: shadow, fill, voice tag, decorations, text. Three process-wide caches keep laid-out
 * texts, bubble shadows and text glows between frames. A text with emoticons still pending is
 * painted as it is, and their loading is requested afterwards with the message's index in the
 * view.
 */
#include "chat/bubbles/TextBubblePainter.h"

#include "chat/bubbles/BubbleMessage.h"
#include "chat/bubbles/EmoticonTextUtil.h"
#include "chat/bubbles/VoiceWaveAnimator.h"
#include "core/log/Log.h"
#include "ui/paint/BoxBlur.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QCache>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QtMath>

#include <cmath>

#include <algorithm>
#include <array>
#include <memory>

namespace lumiaro {
namespace {

using bubble::R;

constexpr int kTextPixelSize = 14;
constexpr QColor kTextColour = Palette::kBlack;
constexpr int kEmoticonSize = 26;
constexpr int kRowMargin = 14;
constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kGapAbove = 6;
constexpr int kTagHeight = 13;
constexpr int kTagWidth = 46;
constexpr double kCornerRadius = 15;
// Reach of the shadow beyond the bubble, before scaling; kMaxShadowLayers limits how many rounded
// rectangles are spread over it.
constexpr int kShadowLayers = 8;
constexpr int kMaxShadowLayers = 6;
constexpr int kBotFillAlpha = 191;
constexpr QColor kUserFillStart = Palette::kUserBubbleTop;
constexpr QColor kUserFillEnd = Palette::kUserBubbleBottom;
constexpr double kUserGradientDegrees = 135;
// Compared with the area of the glow rectangle: 500 x 320 still passes, 500 x 321 does not, and
// such a text is drawn without glow.
constexpr int kMaxGlowPixels = 160000;
// The limits of the three caches count entries, not bytes, since each entry is inserted at cost 1.
constexpr int kNoticeGlowCache = 32;
constexpr int kNoticeGlowAlpha = 127;
constexpr int kSoftShadowCache = 64;
constexpr int kPaintedTextCache = 128;

struct Decoration {
    const char* resource;
    int side;
    QPoint userOffset;
    QPoint otherOffset;
};
constexpr std::array<Decoration, 2> kDecorations{{
    {":/Lumiaro/resources/main_bubble_user_icon.png", 20, {-8, 0}, {-3, -8}},
    {":/Lumiaro/resources/main_bubble_user_icon_small.png", 14, {6, -6}, {6, 3}},
}};

QFont textFont()
{
    return FontManager::font(FontManager::Regular, kTextPixelSize);
}

// The cache owns the pictures and drops the least recently used ones beyond the limit, so a
// pointer from object() is good only until the next insert.
QCache<QString, QImage>& noticeShadowCache()
{
    static QCache<QString, QImage> cache(kNoticeGlowCache);
    return cache;
}

/// True the first time `key` is seen by this caller in the process.
bool firstTime(QSet<QString>& seen, const QString& key)
{
    if (seen.contains(key))
        return false;
    seen.insert(key);
    return true;
}

QCache<QString, QImage>& softShadowCache()
{
    static QCache<QString, QImage> cache(kSoftShadowCache);
    return cache;
}

/// At most six rounded rectangles, each larger and fainter than the one before.
void paintShadowLayers(QPainter* painter, const QRectF& rect, const QColor& color, int layers,
                       double radius)
{
    // With 8 layers n is 6: the spreads run from 1.33 and 2.67 up to 8, and the shares of the
    // alpha from 6/7 down to 1/7. The last rectangle reaches the full `layers` pixels even when
    // fewer are drawn.
    const int n = std::min(layers, kMaxShadowLayers);
    for (int i = 1; i <= n; ++i) {
        QColor layer = color;
        layer.setAlphaF(float(color.alphaF() * (1.0 - double(i) / (n + 1))));
        const double spread = double(layers) * i / n;
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(layer);
        // The corner radius grows with the spread, so the outlines stay parallel to the bubble's.
        painter->drawRoundedRect(rect.adjusted(-spread, -spread, spread, spread), spread + radius,
                                 spread + radius, Qt::AbsoluteSize);
        painter->restore();
    }
}

struct TextLayout {
    int maxWidth = 0;
    int padH = 0;
    int padV = 0;
    std::unique_ptr<QTextDocument> document;
};

/// The layout that size, rectangle and painting share.
TextLayout layOut(const ChatMessage& message, int rowWidth, double s, int figmaWidth,
                  bool* pending = nullptr)
{
    TextLayout layout;
    // The bubble may take figmaWidth unless the row, less a margin on each side, is narrower: with
    // margins of 14, a row of 300 and a width of 400, the limit is min(400, 272) = 272, and with
    // padH 12 the text wraps at 248. A row narrower than its margins gives 0.
    layout.maxWidth = std::max(0, std::min(R(figmaWidth * s), rowWidth - 2 * R(kRowMargin * s)));
    layout.padH = R(kPadH * s);
    layout.padV = R(kPadV * s);
    layout.document.reset(EmoticonTextUtil::applyEmoticons(message.text, textFont(), kTextColour,
                                                           layout.maxWidth - 2 * layout.padH,
                                                           R(kEmoticonSize * s), pending));
    return layout;
}

/// A bubble's text as painting lays it out.
struct PaintedText {
    std::unique_ptr<QTextDocument> document;
    int maxWidth = 0;
};

/// The texts of the rows painted last, laid out once rather than at every frame. A text whose
/// emoticons are still loading is laid out again until they are there, and so is never kept.
QCache<QByteArray, PaintedText>& paintedTexts()
{
    static QCache<QByteArray, PaintedText> cache(kPaintedTextCache);
    return cache;
}

/// Everything the layout depends on: the text with its emoticons, the width, the font and the
/// application's pixel ratio, at which the emoticon pictures are scaled.
QByteArray paintedTextKey(const ChatMessage& message, int rowWidth, int figmaWidth)
{
    // One pass of substitution: the font's key may hold markers such as "%2" of its own. The text
    // is appended as bytes, since its serialized form is not text.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QByteArray key = QStringLiteral("%1 %2 %3 %4\n")
                         .arg(QString::number(rowWidth), QString::number(figmaWidth),
                              QString::number(ratio), textFont().key())
                         .toUtf8();
    key += QByteArray::fromStdString(message.text.SerializeAsString());
    return key;
}

void logBubblePaintOnce(const QStyleOptionViewItem& option, double s, int availableWidth,
                        const ChatMessage& message, int maxBubbleWidth, int maxTextWidth, int padH,
                        const QTextDocument& document, const QFont& font)
{
    // One line per window class and width in a process: a resized window logs again, a repaint at
    // the same width does not.
    static QSet<QString> seen;
    const QWidget* top = option.widget ? option.widget->window() : nullptr;
    const QString topClass =
        top ? QString::fromLatin1(top->metaObject()->className()) : QStringLiteral("null");
    const int topWidth = top ? top->width() : -1;
    if (!firstTime(seen, QStringLiteral("%1|%2").arg(topClass).arg(topWidth)))
        return;
    writeLog(LogInfo, "BubbleDebug",
             "paint s=%.4f topClass=%s topW=%d availW=%d role=%d | maxBubbleW=%d "
             "maxTextWidth=%d padH=%d | doc.textWidth=%.1f doc.idealWidth=%.1f doc.sizeW=%.1f "
             "doc.sizeH=%.1f | font.family=%s font.px=%d",
             s, topClass.toUtf8().constData(), topWidth, availableWidth, bubble::roleOf(message),
             maxBubbleWidth, maxTextWidth, padH, document.textWidth(), document.idealWidth(),
             document.size().width(), document.size().height(), font.family().toUtf8().constData(),
             font.pixelSize());
}

}

QSize textBubbleSize(const ChatMessage& message, int rowWidth, double s, int figmaWidth)
{
    s = bubble::sanitizedScale(s);
    const TextLayout layout = layOut(message, rowWidth, s, figmaWidth);
    const int docHeight = R(layout.document->size().height());
    const int tag = bubble::hasVoice(message) ? R(kTagHeight * s) : 0;
    // Has to leave room for the rectangle from textBubbleRect. With padV 8, docHeight 20 and no
    // tag the row is 2 + 16 + 20 + 12 = 50 high; that rectangle starts at 6 and is 36 high, so 8
    // remain below it.
    return {rowWidth,
            std::max(0, layout.padV - kGapAbove) + 2 * layout.padV + docHeight + tag + 12};
}

QRect textBubbleRect(const QRect& rowRect, const ChatMessage& message, double s, int figmaWidth)
{
    s = bubble::sanitizedScale(s);
    // QRect::right() is left + width - 1, so d is one less than the width and layOut gets d + 1.
    const int d = rowRect.right() - rowRect.left();
    const TextLayout layout = layOut(message, d + 1, s, figmaWidth);
    const int idealWidth = R(layout.document->idealWidth());
    const double docHeight = layout.document->size().height();
    // Short text shrinks the bubble, long text stops at maxWidth: with padH 12 and maxWidth 272,
    // an ideal width of 60 gives 84 and one of 260 gives 272.
    const int bubbleWidth = std::min(idealWidth + 2 * layout.padH, layout.maxWidth);
    // The bot's bubble keeps to the left, others end 14 pixels before the right end: in a row 400
    // wide that starts at 0, d is 399 and a bubble of 200 starts at 186, covering pixels up to
    // 385.
    const int left = bubble::isBot(message) ? kRowMargin : d - bubbleWidth - 13;
    const int tag = bubble::hasVoice(message) ? R(kTagHeight * s) : 0;
    return {left, rowRect.top() + tag + kGapAbove, bubbleWidth, R(docHeight) + 2 * layout.padV};
}

void paintTextBubble(QPainter* painter, const QRect& rowRect, const ChatMessage& message,
                     const QStyleOptionViewItem& option, int figmaWidth, VoiceWaveAnimator* waves)
{
    if (!painter)
        return;
    const int d = rowRect.right() - rowRect.left();
    bool pending = false;
    const QByteArray key = paintedTextKey(message, d + 1, figmaWidth);
    // On a hit `pending` stays false, because only finished texts are stored; no loading is
    // requested then.
    PaintedText* painted = paintedTexts().object(key);
    PaintedText fresh;
    if (!painted) {
        // The geometry below uses the unscaled constants, so the layout must use scale 1 too.
        TextLayout layout = layOut(message, d + 1, 1.0, figmaWidth, &pending);
        fresh = {std::move(layout.document), layout.maxWidth};
        painted = &fresh;
    }
    QTextDocument& document = *painted->document;
    const int maxWidth = painted->maxWidth;
    const int bubbleWidth = std::min(R(document.idealWidth()) + 2 * kPadH, maxWidth);
    const int docHeight = R(document.size().height());
    logBubblePaintOnce(option, 1.0, d + 1, message, maxWidth, maxWidth - 2 * kPadH, kPadH, document,
                       textFont());

    const bool user = bubble::isUser(message);
    const bool withTag = !user && bubble::hasVoice(message);
    const int top = rowRect.top() + kGapAbove;
    const int left = user ? d - bubbleWidth - 13 : kRowMargin;
    const int tagHeight = withTag ? kTagHeight : 0;
    const QRectF bubbleArea(left, top + tagHeight, bubbleWidth, docHeight + 2 * kPadV);

    const QPainterPath path = bubblePath(bubbleArea, kCornerRadius, user ? 1 : 0);
    drawBubbleShadow(painter, rowRect, bubbleArea, top, kTagWidth, tagHeight, withTag, user, 1.0);
    fillBubble(painter, path, bubbleArea, bubble::roleOf(message));
    if (withTag)
        paintVoiceTag(painter, message, QRectF(bubbleArea.left(), top, kTagWidth, kTagHeight), 1.0,
                      waves);
    drawBubbleDecorations(painter, bubbleArea, bubble::roleOf(message), 1.0);

    painter->save();
    painter->translate(bubbleArea.left() + kPadH, bubbleArea.top() + kPadV);
    document.drawContents(painter);
    painter->restore();
    // Stored only after drawing: `painted` points at `fresh`, which the move empties.
    if (painted == &fresh && !pending)
        paintedTexts().insert(key, new PaintedText(std::move(fresh)));

    // Finding the row walks the model, so it is done only while emoticons are missing. The index
    // is persistent because rows may move before the loading ends.
    if (pending) {
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) {
            const QPersistentModelIndex index = findMessageIndex(view, message);
            EmoticonTextUtil::ensureMessageEmoticonsLoaded(message.text, index, view, view);
        }
    }
}

// A `squareCorner` of 1 leaves the bottom right corner square and 0 the bottom left one; another
// value rounds all four. The outline runs clockwise from the top edge. arcTo counts angles
// counterclockwise from three o'clock, so the sweeps of -90 turn clockwise, and each arc starts
// where the line before it ended.
QPainterPath bubblePath(const QRectF& rect, double r, int squareCorner)
{
    const double left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    QPainterPath path;
    path.moveTo(left + r, top);
    path.lineTo(right - r, top);
    path.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 90, -90);
    if (squareCorner == 1) {
        path.lineTo(right, bottom);
    } else {
        path.lineTo(right, bottom - r);
        path.arcTo(QRectF(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
    }
    if (squareCorner != 0) {
        path.lineTo(left + r, bottom);
        path.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
    } else {
        path.lineTo(left, bottom);
    }
    path.lineTo(left, top + r);
    path.arcTo(QRectF(left, top, 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

void drawBubbleShadow(QPainter* painter, const QRect& rowRect, const QRectF& bubbleArea, int tagTop,
                      int tagWidth, int tagHeight, bool clipTag, bool user, double s)
{
    const int spread = R(kShadowLayers * s);
    // The alpha is tiny, 7 for the user and 3 for others, because up to six layers overlap and add
    // up.
    const QColor colour = Palette::withAlpha(Palette::kBlack, 4 * int(user) + 3);
    if (!clipTag) {
        drawSoftShadow(painter, bubbleArea, colour, spread, kCornerRadius);
        return;
    }
    painter->save();
    // The tag's rectangle is cut out so that no shadow falls where the tag will be painted. The
    // region is the row widened by the spread, or the shadow would be cut off at the row's edge.
    QRegion allowed(rowRect.adjusted(-spread, -spread, spread, spread));
    allowed -= QRect(R(bubbleArea.left()), tagTop, tagWidth, tagHeight);
    painter->setClipRegion(allowed, Qt::ReplaceClip);
    drawSoftShadow(painter, bubbleArea, colour, spread, kCornerRadius);
    painter->restore();
}

void drawSoftShadow(QPainter* painter, const QRectF& rect, const QColor& color, int layers,
                    double radius)
{
    if (!painter || layers <= 0)
        return;
    // Six antialiased rounded rectangles cost far more than one picture of them, and a list
    // repaints the same few bubble sizes over and over: the layers are drawn once per size.
    const QPointF origin(std::floor(rect.x()) - layers - 1, std::floor(rect.y()) - layers - 1);
    // The origin lies on whole pixels and the fraction stays in `offset`: for x 14.5 and 8 layers
    // the origin is 5 and the offset 9.5. Bubbles of equal size and fraction therefore share one
    // picture wherever they are in the list.
    const QPointF offset = rect.topLeft() - origin;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2+%3+%4|%5|%6|%7|%8")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(offset.x())
                            .arg(offset.y())
                            .arg(color.rgba())
                            .arg(layers)
                            .arg(radius)
                            .arg(ratio);
    QCache<QString, QImage>& cache = softShadowCache();
    QImage* picture = cache.object(key);
    if (!picture) {
        // The offset counts on both sides, so the picture holds the full spread plus at least one
        // pixel of edge.
        const QSizeF logical(rect.width() + 2 * offset.x(), rect.height() + 2 * offset.y());
        QImage drawn((logical * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter layerPainter(&drawn);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        paintShadowLayers(&layerPainter, QRectF(offset, rect.size()), color, layers, radius);
        layerPainter.end();
        picture = new QImage(std::move(drawn));
        cache.insert(key, picture, 1); // one of 64: never refused
    }
    painter->drawImage(origin, *picture);
}

void fillBubble(QPainter* painter, const QPainterPath& path, const QRectF& rect, int role)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    if (role != int(ChatMessageSender::User)) {
        painter->setBrush(Palette::withAlpha(Palette::kBubbleCream, kBotFillAlpha));
    } else {
        const double angle = qDegreesToRadians(kUserGradientDegrees);
        // Half the length of the gradient line, chosen so that its ends are level with two
        // opposite corners. 135 degrees points to the bottom right; for 200 x 40 half is 0.7071 *
        // 240 / 2 = 84.85, which is how far the corner at (100, 20) from the centre lies along
        // that direction.
        const double half =
            (std::abs(std::sin(angle)) * rect.width() + std::abs(std::cos(angle)) * rect.height())
            / 2;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        const QPointF centre = rect.center();
        QLinearGradient gradient(centre - half * direction, centre + half * direction);
        gradient.setColorAt(0, kUserFillStart);
        gradient.setColorAt(1, kUserFillEnd);
        painter->setBrush(gradient);
    }
    painter->drawPath(path);
    painter->restore();
}

void drawBubbleDecorations(QPainter* painter, const QRectF& bubbleArea, int role, double s)
{
    const bool user = role == int(ChatMessageSender::User);
    for (const Decoration& decoration : kDecorations) {
        static QHash<QString, QPixmap> pictures;
        const QString name = QString::fromLatin1(decoration.resource);
        // A picture that fails to load is stored as a null pixmap too, so it is skipped below and
        // not tried again.
        if (!pictures.contains(name))
            pictures.insert(name, QPixmap(name));
        const QPixmap& picture = pictures[name];
        if (picture.isNull())
            continue;
        const int side = R(decoration.side * s);
        const QPoint offset = user ? decoration.userOffset : decoration.otherOffset;
        // User pictures start at the left edge and others end at the right edge, before the offset
        // is added: in a bubble from 14 to 214, the 20-pixel picture of another sender starts at
        // 214 - 20 - 3 = 191.
        int x = user ? R(bubbleArea.left()) : R(bubbleArea.left() + bubbleArea.width()) - side;
        x += R(offset.x() * s);
        const int y = R(bubbleArea.top()) + R(offset.y() * s);
        painter->drawPixmap(QRect(x, y, side, side), picture);
    }
}

// Walks column 0 of the top-level rows and compares send time, text and sender. The first match
// wins; without a view, a model or a match the index is invalid.
QPersistentModelIndex findMessageIndex(QAbstractItemView* view, const ChatMessage& message)
{
    if (!view || !view->model())
        return {};
    const QAbstractItemModel* model = view->model();
    for (int row = 0, rows = model->rowCount(); row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        const ChatMessage candidate = chatMessageFromVariant(index.data(ChatMessageRole));
        if (candidate.sendTime == message.sendTime && candidate.text.text() == message.text.text()
            && candidate.sender == message.sender)
            return QPersistentModelIndex(index);
    }
    return {};
}

void drawShadowedText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                      int radius)
{
    if (!painter || text.isEmpty())
        return;
    painter->setFont(font);
    const QRect bound = QFontMetrics(font).boundingRect(rect, Qt::AlignCenter, text);
    if (bound.right() < bound.left() || bound.bottom() < bound.top())
        return;
    // A border of radius + 1 leaves room for the blur: with radius 3 a text of 60 x 18 gets a
    // picture of 68 x 26 and is drawn into it at (4, 4).
    const QRect glow = bound.adjusted(-(radius + 1), -(radius + 1), radius + 1, radius + 1);
    if (qint64(glow.width()) * glow.height() <= kMaxGlowPixels) {
        // One pass of substitution: the text may hold markers such as "%2" of its own.
        const QString key =
            QStringLiteral("%1|%2|%3|%4x%5")
                .arg(text, QString::number(font.pixelSize()), QString::number(radius),
                     QString::number(glow.width()), QString::number(glow.height()));
        QCache<QString, QImage>& cache = noticeShadowCache();
        QImage* image = cache.object(key);
        if (!image) {
            QImage drawn(glow.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            {
                // The inner block destroys glowPainter before the blur reads the image.
                QPainter glowPainter(&drawn);
                glowPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
                glowPainter.setPen(Palette::withAlpha(Palette::kBlack, kNoticeGlowAlpha));
                glowPainter.setFont(font);
                glowPainter.drawText(bound.translated(-glow.topLeft()), Qt::AlignCenter, text);
            }
            if (radius > 0)
                for (int pass = 0; pass < 2; ++pass)
                    drawn = boxBlurAlpha(boxBlurAlpha(drawn, radius, true), radius, false);
            image = new QImage(std::move(drawn));
            // A cost of 1 against a limit of 32 is accepted, so `image` stays valid for the
            // drawing below.
            cache.insert(key, image, 1);
        }
        painter->drawImage(glow.topLeft(), *image);
    }
    // The font and this pen stay set on the caller's painter.
    painter->setPen(Palette::kWhite);
    painter->drawText(rect, Qt::AlignCenter, text);
}

int noticeShadowCacheSize()
{
    return int(noticeShadowCache().size());
}

} // namespace lumiaro
