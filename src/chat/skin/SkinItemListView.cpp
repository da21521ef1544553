/*
 * Shows skins as a grid of cards and uses the view's current index as the chosen skin. setItems
 * replaces the model's content, starts the thumbnail loads and then picks the current card.
 * applyScale resizes cards and grid, and starts the loads again when a card's size in physical
 * pixels has changed. Running loads are kept by skin id, and a finished one finds its row by that
 * id, since the list may have changed in the meantime.
 */
#include "chat/skin/SkinItemListView.h"

#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemDelegate.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinStyle.h"
#include "core/log/Log.h"
#include "pet/skin/CurrentSkin.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"

#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace lumiaro::botskin {

namespace {

constexpr const char* kTag = "SkinItemListView";
constexpr int kSpacing = 20;
constexpr int kGridWidth = 260;
constexpr int kGridHeight = 180;
constexpr int kCoverAndCrop = 2;
constexpr double kRatioSlack = 0.001;

bool isRemote(const QString& source)
{
    return source.startsWith(QLatin1String("http://"))
           || source.startsWith(QLatin1String("https://"));
}

bool isInspirationPlaceholder(const SkinItem& item)
{
    return item.kind() == SkinPlaceholderKind::InspirationLoading
           || item.kind() == SkinPlaceholderKind::InspirationRetry;
}

}

SkinItemListView::SkinItemListView(QWidget* parent)
    : QWidget(parent)
{
    registerSkinItemMetaTypes();
    setObjectName(QStringLiteral("skinItemListView"));
    model_ = new SkinItemModel(this);
    delegate_ = new SkinItemDelegate(this);
    view_ = new SkinCardListView(this);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->setViewMode(QListView::IconMode);
    view_->setFlow(QListView::LeftToRight);
    view_->setWrapping(true);
    view_->setMovement(QListView::Static);
    view_->setResizeMode(QListView::Fixed);
    view_->setUniformItemSizes(true);
    view_->setSpacing(kSpacing);
    view_->setGridSize({kGridWidth, kGridHeight});
    // Clicks alone select nothing in this mode; selectIndex does it through the selection model.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setStyleSheet(SkinStyle::cardView());
    // Both placeholder kinds swallow the press, so neither can become the current card. Only the
    // retry card answers it, with retryClicked.
    view_->pressFilter = [this](const QModelIndex& index) {
        return isInspirationPlaceholder(model_->itemAt(index.row()));
    };
    view_->pressHandler = [this](const QModelIndex& index) {
        if (model_->itemAt(index.row()).kind() == SkinPlaceholderKind::InspirationRetry)
            emit retryClicked();
    };
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            selectIndex(index);
        emit itemClicked(index.isValid() ? model_->itemAt(index.row()).id() : QString());
    });
    // Gives the grid a first size before any resize event. The model is still empty, so no load
    // starts.
    applyScale(1.0);
}

SkinItemListView::~SkinItemListView()
{
    cancelThumbnailLoads();
}

double SkinItemListView::pixelRatio() const
{
    const double ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

// With NoSelection, making a card current does not select it. The explicit select is what gives
// the delegate its selected state, and thus the thicker rim.
void SkinItemListView::selectIndex(const QModelIndex& index)
{
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    view_->setCurrentIndex(index);
}

void SkinItemListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScale(DesignScale::scale(this));
    view_->setGeometry(0, 0, width(), height());
}

void SkinItemListView::applyScale(double scale)
{
    if (scale <= 0)
        scale = DesignScale::scale(this);
    scale_ = scale;
    // Has to come first, because sizeHint here and in loadThumbnailAt reads the delegate's scale.
    delegate_->setScale(scale);
    const QSize card = delegate_->sizeHint({}, {});
    const double ratio = pixelRatio();
    const QSize physical(static_cast<int>(std::lround(card.width() * ratio)),
                         static_cast<int>(std::lround(card.height() * ratio)));
    // Thumbnails are made for one exact size: a 240x160 card at ratio 1.5 needs 360x240. A resize
    // that leaves this size alone keeps the loads and pictures it has; any other change drops
    // running loads and asks for all of them again.
    if (physical != lastPhysicalCardSize_) {
        lastPhysicalCardSize_ = physical;
        cancelThumbnailLoads();
        loadAllThumbnails();
    }
    const DesignScale::Scaler px(scale);
    view_->setGeometry(0, 0, width(), height());
    view_->verticalScrollBar()->setFixedWidth(px(9));
    view_->setContentsMargins(px(17), px(30), px(15), px(15));
    view_->setGridSize({px(kGridWidth), px(kGridHeight)});
    view_->setSpacing(px(kSpacing));
    view_->doItemsLayout();
}

void SkinItemListView::setItems(const QList<SkinItem>& items, const QString& appliedSkinId,
                                bool keepCurrent)
{
    // Read before the model is refilled, because currentItem goes by row and the row may then hold
    // another skin.
    const QString keep = keepCurrent ? currentItem().id() : QString();
    model_->setItems(items, appliedSkinId);
    if (items.isEmpty()) {
        view_->setCurrentIndex({});
        view_->selectionModel()->clearSelection();
        return;
    }
    loadAllThumbnails();
    if (!keep.isEmpty()) {
        if (const QModelIndex kept = model_->indexForSkinId(keep); kept.isValid()) {
            selectIndex(kept);
            return;
        }
    }
    // Reached when no card is kept. Clearing first means that an applied skin missing from the
    // list leaves nothing chosen, and currentItem then returns a default SkinItem.
    view_->setCurrentIndex({});
    view_->selectionModel()->clearSelection();
    writeLog(LogInfo, kTag,
             "setItems: 取当前应用皮肤 appliedSkinId= %s 作为默认预览皮肤, items.size=%d",
             qUtf8Printable(appliedSkinId), static_cast<int>(items.size()));
    const QModelIndex applied = model_->indexForSkinId(appliedSkinId);
    if (!applied.isValid()) {
        writeLog(LogInfo, kTag, "setItems: appliedSkinId 未命中列表, 没有默认预览皮肤");
        return;
    }
    selectIndex(applied);
    view_->scrollTo(applied, QAbstractItemView::PositionAtCenter);
    writeLog(LogInfo, kTag, "setItems: 已设置默认预览皮肤 skinId=%s",
             qUtf8Printable(appliedSkinId));
}

SkinItem SkinItemListView::currentItem() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? model_->itemAt(current.row()) : SkinItem();
}

void SkinItemListView::loadAllThumbnails()
{
    for (int row = 0; row < model_->rowCount(); ++row)
        loadThumbnailAt(row);
}

void SkinItemListView::loadThumbnailAt(int row)
{
    const SkinItem item = model_->itemAt(row);
    const QString id = item.id();
    const QString source = skinImageOf(item);
    // Only remote pictures are loaded here; the delegate reads local ones itself. Without an id
    // the result could not be matched to a card later.
    if (id.isEmpty() || source.isEmpty() || !delegate_ || !isRemote(source))
        return;
    const QSize size = delegate_->sizeHint({}, {});
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // At most one load is kept per skin. An older one is cancelled first, so its token is not lost
    // when the new one takes its place.
    if (const auto pending = pendingThumbnailLoads_.constFind(id);
        pending != pendingThumbnailLoads_.constEnd()) {
        pending->cancel();
        pendingThumbnailLoads_.erase(pending);
    }
    ImageRequest request = ImageRequest::fromSource(source);
    // Card size in logical units; the pixel ratio goes along separately.
    request.targetSize = size;
    request.devicePixelRatio = pixelRatio();
    request.aspectRatioMode = kCoverAndCrop;
    QPointer<SkinItemListView> self(this);
    const ImageCancelToken token =
        loadPixmap(request, this, [self, id](const QPixmap& pixmap, const ImageResult& result) {
            // The callback holds a guarded pointer, as it may run after the view is gone.
            if (!self)
                return;
            self->pendingThumbnailLoads_.remove(id);
            // A failed load leaves the model as it was, so a card without a thumbnail keeps its
            // placeholder.
            if (pixmap.isNull()) {
                writeLog(LogWarning, "SkinThumb", "thumbnail load failed skinId=%s, error=%d",
                         qUtf8Printable(id), static_cast<int>(result.error));
                return;
            }
            // The row from the start of the load may be out of date after setItems. A skin no
            // longer in the list gives an invalid index, and its picture is dropped.
            const QModelIndex index = self->model_->indexForSkinId(id);
            if (index.isValid())
                self->model_->setThumbnail(index.row(), pixmap);
        });
    pendingThumbnailLoads_.insert(id, token);
}

void SkinItemListView::cancelThumbnailLoads()
{
    for (const ImageCancelToken& token : std::as_const(pendingThumbnailLoads_))
        token.cancel();
    pendingThumbnailLoads_.clear();
}

QList<SkinItem> SkinItemListView::visibleItems(double minRatio) const
{
    QList<SkinItem> found;
    // isVisible is also false when a parent is hidden, so a page in the background reports no
    // cards.
    if (!model_ || view_->isHidden() || !isVisible())
        return found;
    const QRect viewport = view_->viewport()->rect();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row);
        const SkinItem item = model_->itemAt(row);
        if (!index.isValid() || item.kind() != SkinPlaceholderKind::Real)
            continue;
        const QRect card = view_->visualRect(index);
        if (!card.isValid() || !card.intersects(viewport))
            continue;
        const QRect shown = card.intersected(viewport);
        // Share of the card's area inside the viewport: a 240x160 card with 80 rows showing gives
        // 0.5. The cast to double avoids a whole-number division.
        const double ratio = static_cast<double>(shown.width()) * shown.height()
                             / (static_cast<double>(card.width()) * card.height());
        // The slack forgives small rounding: 0.4995 still passes when 0.5 is asked for.
        if (minRatio <= ratio + kRatioSlack)
            found.append(item);
    }
    return found;
}

}
