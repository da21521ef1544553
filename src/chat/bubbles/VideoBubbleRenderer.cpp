/*
 * Places and draws the video bubble of a chat row, loads its cover and follows the bubble under
 * the pointer. Painting and hit testing both take their rectangle from `bubbleRect`. `paint` reads
 * covers from the pixmap cache and starts no load; `startCoverLoad` begins one, and its completion
 * fills the cache and asks the viewport to repaint. Hover is a single state shared by the views:
 * `updateHover` moves it, `paint` compares element ids with it, and `clearHover` drops it and
 * opens a short quiet time in which no new hover begins.
 */
#include "chat/bubbles/VideoBubbleRenderer.h"

#include "chat/bubbles/BubbleMessage.h"
#include "core/log/Log.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/CachedShadow.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace lumiaro::VideoBubbleRenderer {
namespace {

using bubble::R;

constexpr const char* kTag = "VideoBubble";
constexpr QSize kDefaultVideo{342, 192};
constexpr int kRowMargin = 14;
constexpr int kUserRightMargin = 13;
constexpr int kGapAbove = 6;
constexpr double kCornerRadius = 15;
const QColor kShadowColour = Palette::withAlpha(Palette::kBlack, 51);
const QColor kBorderColour = Palette::withAlpha(Palette::kWhite, 102);
const QColor kEmptyFill = Palette::withAlpha(Palette::kBlack, 38);
const QColor kHoverFill = Palette::withAlpha(Palette::kBlack, 51);
constexpr int kIconSide = 45;
constexpr qint64 kQuietAfterClearMs = 120;

// An id of 0 means that nothing is hovered. The rectangle is in viewport coordinates and goes
// stale when the list scrolls. `lastClearMs` survives `resetHover`, so the quiet time still holds
// afterwards.
struct VideoHoverState {
    qint64 hoveredElementId = 0;
    QPointer<QAbstractItemView> view;
    QRect hoverRect;
    qint64 lastClearMs = 0;
};

std::function<qint64()>& clock()
{
    static std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return now;
}

VideoHoverState& hover()
{
    static VideoHoverState state;
    return state;
}

// The pictures are function-local because a QPixmap may only be built once the GUI application
// exists, which is not yet so when namespace-level statics are set up. A hover picture that fails
// to load falls back to the plain one.
const QPixmap& icon(bool hovered)
{
    static const QPixmap play(":/Lumiaro/resources/bubble_video_play.png");
    static const QPixmap playHover(":/Lumiaro/resources/bubble_video_play_hover.png");
    return hovered && !playHover.isNull() ? playHover : play;
}

/// The cover's size, else the video's, else the usual landscape box.
QSize naturalSize(const ChatMessage& message)
{
    const auto& video = message.video;
    // A pair counts only if both sides are positive: a cover of 0x300 is passed over in favour of
    // the video's own size.
    if (video.cover_width() > 0 && video.cover_height() > 0)
        return {video.cover_width(), video.cover_height()};
    if (video.width() > 0 && video.height() > 0)
        return {video.width(), video.height()};
    return kDefaultVideo;
}

void unsetCursorOf(QAbstractItemView* view)
{
    if (view && view->viewport())
        view->viewport()->unsetCursor();
}

/// The cover cropped into the rounded bubble, dimmed under the pointer, with the play mark. The
/// rounded shape is filled rather than clipped to: an antialiased clip costs a mask per paint.
void paintFrame(QPainter* painter, const QRect& r, const QPainterPath& shape, const QPixmap& cover,
                double s, bool hovered)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    if (!cover.isNull()) {
        const QRect source = centreCrop(cover.size(), r.size());
        const double sx = double(r.width()) / source.width();
        const double sy = double(r.height()) / source.height();
        QBrush brush(cover);
        // Maps the cropped part of the cover onto the bubble. For a 400x200 cover in a 100x100
        // bubble the crop starts at x 100 and `sx` is 0.5, so the brush origin moves to r.x() - 50
        // and cover pixel 100 lands exactly on the bubble's left edge.
        brush.setTransform(
            QTransform::fromTranslate(r.x() - source.x() * sx, r.y() - source.y() * sy)
                .scale(sx, sy));
        painter->fillPath(shape, brush);
    } else {
        painter->fillPath(shape, kEmptyFill);
    }
    if (hovered)
        painter->fillPath(shape, kHoverFill);
    const QPixmap& shown = icon(hovered);
    if (shown.isNull())
        return;
    const int side = qRound(kIconSide * s);
    const QPoint centre = r.center();
    painter->drawPixmap(QRect(centre.x() - side / 2, centre.y() - side / 2, side, side), shown,
                        shown.rect());
}

// What a load needs when it completes, copied into the callback because that may run after
// `startCoverLoad` has returned. The persistent index follows its row through inserts and moves
// and turns invalid when the row is removed; the view pointer becomes null when the view is
// destroyed. `physical` is in device pixels.
struct CoverRequest {
    QString address;
    QPersistentModelIndex index;
    QPointer<QAbstractItemView> view;
    QSize physical;
};

void completeCoverLoad(const CoverRequest& request,
                       const uiutils::LegacyImageLoader::Result& result)
{
    // If the row went away during the load, the result is dropped and nothing is cached.
    if (!request.index.isValid() || !request.index.model())
        return;
    const QVariant data = request.index.data(ChatMessageRole);
    if (!data.isValid())
        return;
    auto* model = const_cast<QAbstractItemModel*>(request.index.model());
    // The message is read again from the model rather than carried in the request, so that writing
    // it back changes the flag without undoing other edits made during the load.
    ChatMessage message = chatMessageFromVariant(data);
    if (!result.ok || result.pixmap.isNull()) {
        // The flag lives in the row's message and makes `startCoverLoad` return early, so a broken
        // address is not requested again on later calls.
        message.coverLoadFailed = true;
        model->setData(request.index, QVariant::fromValue(message), ChatMessageRole);
        writeLog(LogWarning, kTag, "cover load failed, url=%s",
                 request.address.toUtf8().constData());
        return;
    }
    // Expanding makes the picture cover the bubble on both sides, and `centreCrop` cuts the
    // surplus when painting: a 400x200 cover for a 100x100 target becomes 200x100, not 100x50.
    QPixmap display = result.pixmap.scaled(request.physical, Qt::KeepAspectRatioByExpanding,
                                           Qt::SmoothTransformation);
    BubblePixmapCache::instance().insert(request.address, result.pixmap, std::move(display));
    // Clears a failure recorded for this row earlier, so that the flag agrees with the cover now
    // cached.
    if (message.coverLoadFailed) {
        message.coverLoadFailed = false;
        model->setData(request.index, QVariant::fromValue(message), ChatMessageRole);
    }
    if (request.view)
        request.view->viewport()->update();
}

}

// Keeps the full length of one side and shortens the other to the target's ratio. A 1920x1080
// picture for a 300x300 target gives a 1080x1080 crop at x 420, y 0. If either size is empty the
// whole picture is returned.
QRect centreCrop(const QSize& pixmapSize, const QSize& target)
{
    const int pw = pixmapSize.width(), ph = pixmapSize.height();
    if (pw <= 0 || ph <= 0 || target.width() <= 0 || target.height() <= 0)
        return QRect(QPoint(0, 0), pixmapSize);
    const double ratio = double(target.width()) / target.height();
    int cropW = pw, cropH = ph;
    if (double(pw) / ph > ratio)
        cropW = qRound(ph * ratio);
    else
        cropH = qRound(pw / ratio);
    int u = std::min(pw, cropW), v = std::min(ph, cropH);
    // A very thin picture can round to 0: 1000x1 for a 100x400 target asks for a width of 0.25. At
    // least one pixel must remain, since `paintFrame` divides by both sides.
    if (u < 2)
        u = 1;
    if (v < 2)
        v = 1;
    return {(pw - u) / 2, (ph - v) / 2, u, v};
}

QRect bubbleRect(const QRect& itemRect, const ChatMessage& message, const QSize& landscapeBox,
                 const QSize& portraitBox, double scale)
{
    const double s = bubble::sanitizedScale(scale);
    const QSize fitted = fitImageDisplaySize(naturalSize(message), landscapeBox, portraitBox, s);
    int w = fitted.width(), h = fitted.height();
    // A bubble too wide for its row shrinks in proportion: 342x192 with 272 pixels available
    // becomes 272x153. In a row too narrow for even the margins the fitted size stays.
    const int available = itemRect.width() - 2 * R(kRowMargin * s);
    if (available > 0 && available < w) {
        h = qRound(double(h) * available / w);
        w = available;
    }
    // QRect::right() is left + width - 1, so a right margin of 13 leaves 14 free pixels, the same
    // as `kRowMargin` on the other side.
    const int left = bubble::isUser(message) ? itemRect.right() - w - kUserRightMargin
                                             : itemRect.left() + kRowMargin;
    return {left, itemRect.top() + kGapAbove, w, h};
}

void paint(QPainter* painter, const QRect& itemRect, const ChatMessage& message,
           const QSize& landscapeBox, const QSize& portraitBox, double scale)
{
    if (!painter)
        return;
    const double s = bubble::sanitizedScale(scale);
    const QRect r = bubbleRect(itemRect, message, landscapeBox, portraitBox, s);
    if (!r.isValid())
        return;
    // Id 0 is excluded because the hover state uses it for "none"; otherwise messages without an
    // id would be darkened whenever nothing is hovered.
    const bool hovered =
        message.elementMsgId != 0 && message.elementMsgId == hover().hoveredElementId;
    const double c = kCornerRadius * s;
    const QPixmap cover = BubblePixmapCache::instance().findDisplay(bubble::coverAddress(message));

    // Until the cover is cached the bubble has no shadow, just the translucent fill and the
    // border.
    if (!cover.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintCachedShadow(painter, QRectF(r), c, kShadowColour, qRound(4 * s));
        painter->restore();
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), c, c, Qt::AbsoluteSize);
    paintFrame(painter, r, shape, cover, s, hovered);
    painter->restore();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen is `s` wide and centred on its path, so moving the path out by half of that puts the
    // border just outside the picture. The radius grows by the same amount to keep the corners
    // concentric: 15.5 at scale 1.
    const double d = 0.5 * s;
    painter->setPen(QPen(kBorderColour, s));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(r).adjusted(-d, -d, d, d), d + c, d + c);
    painter->restore();
}

void startCoverLoad(const ChatMessage& message, const QModelIndex& index, QAbstractItemView* view,
                    QObject* context, const QSize& landscapeBox, const QSize& portraitBox,
                    double scale)
{
    if (!bubble::isVideo(message) || !view || !context || !index.isValid())
        return;
    const QString address = bubble::coverAddress(message);
    if (address.isEmpty() || message.coverLoadFailed
        || BubblePixmapCache::instance().contains(address))
        return;
    const QSize display = fitImageDisplaySize(naturalSize(message), landscapeBox, portraitBox,
                                              bubble::sanitizedScale(scale));
    if (display.width() < 1 || display.height() < 1)
        return;
    // The display copy is made in device pixels so that it stays sharp on scaled screens: 342x192
    // at a ratio of 1.5 asks for 513x288.
    const double ratio = view->devicePixelRatioF();
    const double dpr = ratio > 0 ? ratio : 1.0;
    const CoverRequest request{
        address, QPersistentModelIndex(index), view,
        QSize(qRound(display.width() * dpr), qRound(display.height() * dpr))};
    uiutils::LegacyImageLoader::loadWithResult(
        address, context, [request](const uiutils::LegacyImageLoader::Result& result) {
            completeCoverLoad(request, result);
        });
}

void updateHover(QAbstractItemView* view, const QPoint& position)
{
    VideoHoverState& state = hover();
    // After a clear at 1000 ms, moves up to 1119 ms leave nothing hovered, and a move at 1120 ms
    // counts again.
    if (clock()() - state.lastClearMs < kQuietAfterClearMs) {
        resetHover();
        return;
    }
    if (!view)
        return;
    // Shortcut for moves inside the same bubble, without a model lookup. It relies on the stored
    // rectangle, so whoever scrolls the list has to drop the hover.
    if (state.hoveredElementId != 0 && state.view == view && state.hoverRect.contains(position))
        return;

    qint64 candidateId = 0;
    QRect candidateRect;
    if (const QModelIndex index = view->indexAt(position); index.isValid()) {
        const ChatMessage message = chatMessageFromVariant(index.data(ChatMessageRole));
        if (bubble::isVideo(message)) {
            // Hit testing uses the shared boxes at scale 1; it agrees with the picture on screen
            // when `paint` is given the same boxes and scale.
            const QRect rect = bubbleRect(view->visualRect(index), message, bubble::kLandscapeBox,
                                          bubble::kPortraitBox, 1.0);
            if (rect.contains(position)) {
                candidateId = message.elementMsgId;
                candidateRect = rect;
            }
        }
    }
    if (candidateId == state.hoveredElementId && state.view == view)
        return;

    // `repaintHoverArea` reads the stored state, so it runs once before the change, to lighten the
    // old bubble, and once after it, to darken the new one.
    repaintHoverArea();
    if (state.view && state.view != view)
        unsetCursorOf(state.view);
    if (candidateId != 0)
        view->viewport()->setCursor(Qt::PointingHandCursor);
    else
        view->viewport()->unsetCursor();
    state.hoveredElementId = candidateId;
    state.view = view;
    state.hoverRect = candidateRect;
    repaintHoverArea();
}

void resetHover()
{
    VideoHoverState& state = hover();
    if (state.hoveredElementId == 0)
        return;
    // Repaint and cursor come first, as both need the view and rectangle that are emptied below.
    repaintHoverArea();
    unsetCursorOf(state.view);
    state.hoveredElementId = 0;
    state.view = nullptr;
    state.hoverRect = QRect();
}

void clearHover()
{
    VideoHoverState& state = hover();
    state.lastClearMs = clock()();
    // Copied before `resetHover` empties them. The whole viewport is repainted because scrolling
    // may have carried the darkened bubble out of the stored rectangle.
    const qint64 id = state.hoveredElementId;
    const QPointer<QAbstractItemView> view = state.view;
    resetHover();
    if (id != 0 && view)
        view->viewport()->update();
}

void repaintHoverArea()
{
    const VideoHoverState& state = hover();
    if (state.view && state.hoverRect.isValid())
        state.view->viewport()->update(state.hoverRect);
}

// `nowMs` must hold a callable, since the hover functions call it without a check.
void setClock(std::function<qint64()> nowMs)
{
    clock() = std::move(nowMs);
}

qint64 hoveredElementId()
{
    return hover().hoveredElementId;
}
QRect hoverRect()
{
    return hover().hoverRect;
}

} // namespace lumiaro::VideoBubbleRenderer
