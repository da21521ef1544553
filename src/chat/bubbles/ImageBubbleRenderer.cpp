/*
 * Measures, paints and loads the picture bubbles of a chat list. paint takes its rectangle from
 * bubbleGeometry, which rests on displaySize and sourceSize, and draws whatever the caches and the
 * message's flags allow at that moment; it starts no load itself. startAsyncLoad does, and
 * completeLoad then fills the caches, stores the failure flag in the model and queues a repaint.
 * scheduleRowRepaint gathers such requests until one timer flushes them. The queue, the timer, the
 * built-in pictures and the spinner are function statics without a lock.
 */
#include "chat/bubbles/ImageBubbleRenderer.h"

#include "chat/bubbles/BubbleMessage.h"
#include "core/log/Log.h"
#include "ui/animation/LoadingSpinner.h"
#include "ui/animation/MovieFrameCache.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/CachedShadow.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/style/Palette.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace lumiaro::ImageBubbleRenderer {
namespace {

using bubble::R;

constexpr const char* kTag = "ImageBubbleRenderer";
constexpr int kFallbackSide = 128;
constexpr int kRowMargin = 14;
constexpr int kUserRightMargin = 13;
constexpr int kGapAbove = 6;
constexpr double kCornerRadius = 10;
const QColor kShadowColour = Palette::withAlpha(Palette::kBlack, 51);
const QColor kBorderColour = Palette::withAlpha(Palette::kWhite, 102);
constexpr QColor kFailureFill = Palette::kFailureGrey;
const QColor kPlaceholderFill = Palette::withAlpha(Palette::kPlaceholderGrey, 200);
constexpr int kMinFailureIcon = 48;
constexpr double kFailureIconShare = 0.4;
constexpr int kRepaintWindowMs = 16;
// Scroll bar steps short of the maximum that still count as standing at the end of the list.
constexpr int kNearBottomSlack = 2;

// A queued repaint. The persistent index follows its row when rows move and turns invalid when the
// row is removed; the view pointer turns null with the view. The flush relies on both.
struct RowRepaintRequest {
    QPersistentModelIndex index;
    QPointer<QAbstractItemView> view;
    bool relayout = false;
};

QList<RowRepaintRequest>& repaintQueue()
{
    static QList<RowRepaintRequest> queue;
    return queue;
}

// Loads a resource on first use and keeps it, even when it is null, so a missing one is not tried
// again and callers test isNull. The reference points into the table, so use it before asking for
// another picture.
const QPixmap& builtIn(const char* name)
{
    static QHash<QString, QPixmap> pictures;
    const QString key = QString::fromLatin1(name);
    auto found = pictures.find(key);
    if (found == pictures.end())
        found = pictures.insert(key, QPixmap(key));
    return *found;
}

const QPixmap& failureIcon()
{
    return builtIn(":/Lumiaro/resources/img_fail.png");
}
const QPixmap& placeholderPicture()
{
    return builtIn(":/Lumiaro/resources/chat_list_img_bg.png");
}

LoadingSpinner& spinner()
{
    static auto* shared = new LoadingSpinner(":/Lumiaro/resources/chat_list_img_loading.png");
    return *shared;
}

// The widget being painted, or null when the painter draws on something else, such as a pixmap.
// The device type is checked first because the static_cast cannot check it.
QWidget* widgetOf(QPainter* painter)
{
    QPaintDevice* device = painter->device();
    return device && device->devType() == QInternal::Widget ? static_cast<QWidget*>(device)
                                                            : nullptr;
}

// Failure by the message's own state: its generation failed or its picture did not pass the audit.
// A failed download is a separate matter, kept in imageLoadFailed.
bool isFailed(const ChatMessage& message)
{
    return bubble::genStatus(message) == bubble::kGenStatusFailed
           || int(message.image.audit_status()) == bubble::kAuditNotPassed;
}

/// `index` as an index of the model `view` shows. A caller may hold the row of the model under the
/// view's proxies; the view knows only its own model's indexes.
QModelIndex shownIndex(const QAbstractItemView& view, const QModelIndex& index)
{
    // Walks from the view's model down to the index's model. With proxy P2 over P1 over the
    // source, prepending leaves P1, P2, the order in which the index must be mapped upwards. If
    // the walk does not meet the index's model, the result is invalid.
    QList<const QAbstractProxyModel*> proxies;
    const QAbstractItemModel* model = view.model();
    while (model && model != index.model()) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
        if (!proxy)
            return {};
        proxies.prepend(proxy);
        model = proxy->sourceModel();
    }
    if (!model)
        return {};
    QModelIndex shown = index;
    for (const QAbstractProxyModel* proxy : std::as_const(proxies))
        shown = proxy->mapFromSource(shown);
    return shown;
}

void flushRowRepaints()
{
    // The queue is emptied before the work starts, so that a request made during the flush goes
    // into the next window and does not change the list being walked.
    const QList<RowRepaintRequest> requests = std::exchange(repaintQueue(), {});
    for (const RowRepaintRequest& request : requests) {
        if (!request.view || !request.index.isValid())
            continue;
        const QModelIndex index(request.index);
        // Direct rather than queued, so that the old size is already dropped when visualRect is
        // asked below.
        if (request.relayout)
            if (QAbstractItemDelegate* delegate = request.view->itemDelegate())
                QMetaObject::invokeMethod(delegate, "invalidateSizeHint", Qt::DirectConnection,
                                          Q_ARG(QModelIndex, index));
        // A row that a proxy filters out, or one of a foreign model, has no valid rectangle and is
        // skipped.
        const QRect area = request.view->visualRect(shownIndex(*request.view, index));
        if (area.isValid())
            request.view->viewport()->update(area);
    }
}

QTimer& repaintTimer()
{
    // Created on first use and owned by the application object, so that object must exist before
    // the first request.
    static QTimer* timer = [] {
        auto* created = new QTimer(QCoreApplication::instance());
        created->setSingleShot(true);
        QObject::connect(created, &QTimer::timeout, created, &flushRowRepaints);
        return created;
    }();
    return *timer;
}

/// Writes the message back with its load-failed flag set as given. A row already marked failed
/// is not written again: its owner starts a load for every changed row, so a rewrite would retry
/// a failing address for ever.
void storeLoadFailed(const QPersistentModelIndex& index, bool failed, const QString& address)
{
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    if (!model) {
        writeLog(LogWarning, kTag, "load failed but model is null, url=%s",
                 address.toLocal8Bit().constData());
        return;
    }
    // Without valid data there is no message to write back, and storing a default one would
    // overwrite the row.
    const QVariant data = index.data(ChatMessageRole);
    if (!data.isValid()) {
        if (failed)
            writeLog(LogWarning, kTag, "load failed but data() invalid, url=%s",
                     address.toLocal8Bit().constData());
        return;
    }
    ChatMessage message = chatMessageFromVariant(data);
    if (failed && message.imageLoadFailed)
        return;
    message.imageLoadFailed = failed;
    model->setData(index, QVariant::fromValue(message), ChatMessageRole);
}

// What was known when the load began, copied into the callback. sizeBefore and nearBottom must
// date from then, since the finished load changes the caches and the list may have scrolled since.
struct LoadRequest {
    QString address;
    QPersistentModelIndex index;
    QPointer<QAbstractItemView> view;
    QSize landscapeBox;
    QSize portraitBox;
    bool nearBottom = false;
    QSize sizeBefore;
    double scale = 1.0;
};

// Ends a load. A view or row that has gone drops the result, a failed load only sets the flag, and
// a good one fills the caches before it touches the model or the queue.
void completeLoad(const LoadRequest& request, const uiutils::LegacyImageLoader::Result& result)
{
    if (!request.view || !request.index.isValid())
        return;
    if (!result.ok || result.pixmap.isNull()) {
        storeLoadFailed(request.index, true, request.address);
        return;
    }
    // Fitted from the size of the loaded picture, which may differ from the "w" and "h" its
    // address promised.
    QSize display = fitImageDisplaySize(result.pixmap.size(), request.landscapeBox,
                                        request.portraitBox, request.scale);
    if (display.width() < 1 || display.height() < 1)
        display = {kFallbackSide, kFallbackSide};
    const double dpr = request.view->devicePixelRatioF();
    // Caches a copy in physical pixels, so that painting need not shrink the full picture: a 200 ×
    // 100 display at a ratio of 1.5 is kept as 300 × 150.
    const QSize physical(qRound(display.width() * dpr), qRound(display.height() * dpr));
    QPixmap scaled = result.pixmap.scaled(physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    // Must come before storeLoadFailed, whose setData can make others react at once; they then
    // find the picture in the cache.
    BubblePixmapCache::instance().insert(request.address, result.pixmap, scaled);
    MovieFrameCache::instance().ensure(request.address, result.data, physical);
    if (request.index.model() && request.index.data(ChatMessageRole).isValid())
        storeLoadFailed(request.index, false, request.address);

    // Compares source sizes, not displayed ones. An address with w=400 and h=300 that delivers 400
    // × 300 needs only a repaint; one without known size, or one that delivers 800 × 600, is laid
    // out again.
    const bool relayout = request.sizeBefore.width() < 1 || request.sizeBefore.height() < 1
                          || request.sizeBefore != result.pixmap.size();
    scheduleRowRepaint(request.index, request.view, relayout);
    // A list that stood at its end when the load began is scrolled there again on a later turn of
    // the loop, by which time the view may be gone.
    if (request.nearBottom) {
        const QPointer<QAbstractItemView> view = request.view;
        QTimer::singleShot(0, view, [view] {
            if (view)
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        });
    }
}

void paintFailure(QPainter* painter, const QRectF& area, const QPainterPath& clip)
{
    painter->save();
    painter->setClipPath(clip);
    painter->setPen(Qt::NoPen);
    painter->fillRect(area, kFailureFill);
    const QPixmap& icon = failureIcon();
    if (!icon.isNull()) {
        // Two fifths of the width but at least 48: a bubble 200 wide gets an icon of 80, one 100
        // wide gets 48 instead of 40. The clip cuts off what does not fit.
        const int side = std::max(kMinFailureIcon, qRound(area.width() * kFailureIconShare));
        const QPixmap shown =
            icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPointF centre = area.center();
        painter->drawPixmap(
            QPointF(int(centre.x()) - shown.width() / 2, int(centre.y()) - shown.height() / 2),
            shown);
    }
    painter->restore();
}

void paintAnimatedFrame(QPainter* painter, const QRectF& area, const QPainterPath& clip,
                        const QString& address)
{
    if (QWidget* widget = widgetOf(painter))
        MovieFrameCache::instance().registerView(widget);
    const auto frame = MovieFrameCache::instance().frame(address);
    if (!frame || frame->pixmap.isNull())
        return;
    QPixmap picture = frame->pixmap;
    // Setting the ratio detaches this copy, so the frame held by the cache keeps its own.
    picture.setDevicePixelRatio(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    painter->save();
    painter->setClipPath(clip);
    painter->drawPixmap(area.toRect(), picture);
    painter->restore();
}

// Shown while there is neither picture nor failure. The placeholder is stretched over the whole
// area, with a plain fill when its resource is null, and the spinner goes on top.
void paintLoading(QPainter* painter, const QRectF& area, const QPainterPath& clip, double s)
{
    painter->save();
    painter->setClipPath(clip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap& placeholder = placeholderPicture();
    if (!placeholder.isNull()) {
        painter->drawPixmap(area, placeholder, placeholder.rect());
    } else {
        painter->setPen(Qt::NoPen);
        painter->fillRect(area, kPlaceholderFill);
    }
    spinner().paint(painter, area, s, widgetOf(painter));
    painter->restore();
}

void paintBorder(QPainter* painter, const QRectF& area, double s)
{
    // A pen is centred on its path, so moving the path out by half the pen's width puts the line
    // just outside the picture. The radius grows by the same half to keep the corners parallel:
    // 10.5 at scale 1.
    const double m = 0.5 * s;
    painter->save();
    QPen pen(kBorderColour, s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(area.adjusted(-m, -m, m, m), m + kCornerRadius * s,
                             m + kCornerRadius * s);
    painter->restore();
}

}

QSize sizeFromUrl(const QString& address)
{
    // "w=640&h=480" gives 640 × 480. A missing, zero, negative or non-numeric value on either side
    // rejects both.
    const QUrlQuery query(QUrl::fromUserInput(address));
    bool wOk = false, hOk = false;
    const int w = query.queryItemValue("w").toInt(&wOk, 10);
    const int h = query.queryItemValue("h").toInt(&hOk, 10);
    if (wOk && hOk && w > 0 && h > 0)
        return {w, h};
    return {-1, -1};
}

QSize sourceSize(const QString& address)
{
    if (address.isEmpty())
        return {-1, -1};
    // Measured sizes come before the address's claim: first the animation's natural size, then
    // that of the cached picture.
    if (const auto frame = MovieFrameCache::instance().frame(address);
        frame && frame->naturalSize.width() > 0 && frame->naturalSize.height() > 0)
        return frame->naturalSize;
    {
        BubblePixmapCache& cache = BubblePixmapCache::instance();
        // The entry belongs to the cache and may be evicted once the lock is released, so its size
        // is copied out while the lock is held. The block ends before the address is parsed.
        const QMutexLocker lock(&cache.mutex());
        if (const BubblePixmapEntry* entry = cache.cache().object(address);
            entry && entry->loadedSize.width() > 0 && entry->loadedSize.height() > 0)
            return entry->loadedSize;
    }
    return sizeFromUrl(address);
}

QSize displaySize(const ChatMessage& message, const QSize& landscapeBox, const QSize& portraitBox,
                  double scale)
{
    const QSize fallback(kFallbackSide, kFallbackSide);
    // A picture still being generated gets the square without a look at its address.
    if (bubble::genStatus(message) == bubble::kGenStatusGenerating)
        return fallback;
    const QSize source = sourceSize(bubble::imageAddress(message));
    if (source.width() <= 0 || source.height() <= 0)
        return fallback;
    const QSize fitted = fitImageDisplaySize(source, landscapeBox, portraitBox, scale);
    return fitted.width() >= 1 && fitted.height() >= 1 ? fitted : fallback;
}

QRectF bubbleGeometry(const QRect& itemRect, const ChatMessage& message, const QSize& landscapeBox,
                      const QSize& portraitBox, double scale)
{
    const double s = bubble::sanitizedScale(scale);
    const QSize display = displaySize(message, landscapeBox, portraitBox, s);
    int w = display.width(), h = display.height();
    const int available = itemRect.width() - 2 * R(kRowMargin * s);
    // The height is computed first because it needs the old width: 400 × 300 with 200 available
    // becomes 200 × 150.
    if (available > 0 && available < w) {
        h = qRound(double(h) * available / w);
        w = available;
    }
    // QRect's right() is left + width − 1, so in a row 470 wide starting at 0 a user's bubble 200
    // wide begins at 469 − 200 − 13 = 256.
    const int left = bubble::isUser(message)
                         ? (itemRect.right() - itemRect.left()) - w - kUserRightMargin
                         : kRowMargin;
    return QRectF(left, itemRect.top() + kGapAbove, w, h);
}

// Picks one of four looks, with failure winning over animation, animation over the cached picture,
// and loading as what remains. Only a still picture or a failure without animation gets a shadow
// and a border; the other looks return before paintBorder.
void paint(QPainter* painter, const QRect& itemRect, const ChatMessage& message,
           const QSize& landscapeBox, const QSize& portraitBox, double scale)
{
    if (!painter)
        return;
    const double s = bubble::sanitizedScale(scale);
    const QRectF area = bubbleGeometry(itemRect, message, landscapeBox, portraitBox, s);
    const double radius = kCornerRadius * s;
    const QString address = bubble::imageAddress(message);

    const bool animated = !address.isEmpty() && MovieFrameCache::instance().frame(address);
    const bool failed = isFailed(message);
    const bool loadFailed = message.imageLoadFailed;
    const QPixmap display = BubblePixmapCache::instance().findDisplay(address);
    const bool cached = !display.isNull();

    // Drawn before the bubble, which covers its inner part, and without the rounded clip, which
    // would cut away the part outside.
    if ((failed || loadFailed || cached) && !animated)
        paintCachedShadow(painter, area, radius, kShadowColour, qRound(4 * s));
    QPainterPath clip;
    clip.addRoundedRect(area, radius, radius, Qt::AbsoluteSize);

    if (failed || loadFailed) {
        paintFailure(painter, area, clip);
        if (animated)
            return;
    } else if (animated) {
        paintAnimatedFrame(painter, area, clip, address);
        return;
    } else if (cached) {
        painter->save();
        painter->setClipPath(clip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(area.toRect(), display);
        painter->restore();
    } else {
        paintLoading(painter, area, clip, s);
        return;
    }
    paintBorder(painter, area, s);
}

void startAsyncLoad(const QString& address, const QPersistentModelIndex& index,
                    QAbstractItemView* view, QObject* context, const QSize& landscapeBox,
                    const QSize& portraitBox, double scale)
{
    if (address.isEmpty() || !index.isValid() || !view || !context)
        return;
    const QScrollBar* bar = view->verticalScrollBar();
    LoadRequest request;
    request.address = address;
    request.index = index;
    request.view = view;
    request.landscapeBox = landscapeBox;
    request.portraitBox = portraitBox;
    // With a maximum of 1000, values from 998 count as the end.
    request.nearBottom = bar && bar->value() >= bar->maximum() - kNearBottomSlack;
    // Taken before the load starts, because afterwards sourceSize would already answer with the
    // loaded size and no change would be seen.
    request.sizeBefore = sourceSize(address);
    request.scale = bubble::sanitizedScale(scale);
    // An address the loader refuses (not a web address) would otherwise spin for ever.
    const bool started = uiutils::LegacyImageLoader::loadWithResult(
        address, context, [request](const uiutils::LegacyImageLoader::Result& result) {
            completeLoad(request, result);
        });
    if (!started)
        storeLoadFailed(index, true, address);
}

void scheduleRowRepaint(const QPersistentModelIndex& index, QPointer<QAbstractItemView> view,
                        bool relayout)
{
    if (!index.isValid() || !view)
        return;
    repaintQueue().append({index, std::move(view), relayout});
    QTimer& timer = repaintTimer();
    // A running timer is not restarted, so a steady stream of requests cannot put off the flush:
    // those at 0, 5 and 12 ms are all served about 16 ms after the first.
    if (!timer.isActive())
        timer.start(kRepaintWindowMs);
}

// Counts requests, not rows: a row queued twice counts twice, as nothing merges them.
int pendingRowRepaints()
{
    return int(repaintQueue().size());
}

} // namespace lumiaro::ImageBubbleRenderer
