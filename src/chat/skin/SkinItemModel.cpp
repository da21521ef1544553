/*
 * Serves a list of skins to a Qt view, with an optional card kept apart from the list and shown as
 * row 0. While that card is present, skin lookups shift the view's row down by one, whereas the
 * thumbnails are indexed by the view's row directly, card included. Insertions and removals
 * therefore change items and thumbnails together, between the begin and end calls that keep views
 * in step. Searches by skin id return a view index, which the applied mark uses to refresh just
 * the two rows concerned.
 */
#include "chat/skin/SkinItemModel.h"

#include "core/log/Log.h"

namespace lumiaro::botskin {

namespace {
constexpr const char* kTag = "SkinItemModel";
}

SkinItem skinItemFromVariant(const QVariant& value)
{
    return value.canConvert<SkinItem>() ? value.value<SkinItem>() : SkinItem();
}

int SkinItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(items_.size()) + (hasInspiration_ ? 1 : 0);
}

SkinItem SkinItemModel::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (hasInspiration_ && row == 0)
        return inspirationItem_;
    // With the card and three skins there are 4 rows, and row 3 reads items_.at(2).
    return items_.at(row - (hasInspiration_ ? 1 : 0));
}

// The pointer leads into items_ or to the card, so it must not be kept across a change of the
// list.
SkinItem* SkinItemModel::itemPointer(int row)
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (hasInspiration_ && row == 0)
        return &inspirationItem_;
    return &items_[row - (hasInspiration_ ? 1 : 0)];
}

QVariant SkinItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SkinItem item = itemAt(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case ThumbnailRole:
        // No shift here: the thumbnail list has an entry for the card too.
        return thumbnails_.value(index.row());
    case StateRole:
        return static_cast<int>(item.material.state());
    case AppliedRole:
        return item.id() == appliedSkinId_;
    default:
        return {};
    }
}

bool SkinItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != StateRole || !index.isValid())
        return false;
    SkinItem* item = itemPointer(index.row());
    if (!item)
        return false;
    const int state = value.toInt();
    // Writing the state already held succeeds without a signal, so views do not repaint for
    // nothing.
    if (state == item->material.state())
        return true;
    item->material.set_state(static_cast<nexo::qz::common::SkinState>(state));
    emit dataChanged(index, index, {StateRole});
    return true;
}

Qt::ItemFlags SkinItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const SkinPlaceholderKind kind = itemAt(index.row()).kind();
    // These two cards react to clicks but cannot become the selection.
    if (kind == SkinPlaceholderKind::InspirationLoading
        || kind == SkinPlaceholderKind::InspirationRetry) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void SkinItemModel::setItems(const QList<SkinItem>& items, const QString& appliedSkinId)
{
    const int head = hasInspiration_ ? 1 : 0;
    if (!items_.isEmpty()) {
        // Qt wants an inclusive last row, hence the guard against an empty list. With the card and
        // three skins, rows 1 to 3 go.
        beginRemoveRows({}, head, head + static_cast<int>(items_.size()) - 1);
        items_.clear();
        // Keeps the card's thumbnail, if there is a card, and drops the rest.
        thumbnails_.resize(head);
        endRemoveRows();
    }
    if (!items.isEmpty()) {
        beginInsertRows({}, head, head + static_cast<int>(items.size()) - 1);
        for (const SkinItem& item : items) {
            items_.append(item);
            thumbnails_.append(QPixmap());
        }
        endInsertRows();
    }
    appliedSkinId_ = appliedSkinId;
}

void SkinItemModel::setInspirationItem(const SkinItem& item)
{
    if (hasInspiration_) {
        inspirationItem_ = item;
        // An empty role list tells views that any role may have changed.
        emit dataChanged(index(0), index(0), {});
        return;
    }
    beginInsertRows({}, 0, 0);
    inspirationItem_ = item;
    hasInspiration_ = true;
    thumbnails_.insert(0, QPixmap());
    endInsertRows();
}

void SkinItemModel::removeInspirationItem()
{
    if (!hasInspiration_)
        return;
    beginRemoveRows({}, 0, 0);
    hasInspiration_ = false;
    thumbnails_.removeFirst();
    endRemoveRows();
}

QModelIndex SkinItemModel::indexForSkinId(const QString& skinId) const
{
    // An empty id would otherwise match an item that has no id.
    if (skinId.isEmpty()) {
        writeLog(LogInfo, kTag, "indexForSkinId: skinId 为空, 返回无效索引");
        return {};
    }
    if (hasInspiration_ && inspirationItem_.id() == skinId)
        return index(0);
    const int head = hasInspiration_ ? 1 : 0;
    for (qsizetype at = 0; at < items_.size(); ++at) {
        if (items_.at(at).id() == skinId)
            return index(static_cast<int>(at) + head);
    }
    writeLog(LogInfo, kTag, "indexForSkinId: 未命中 skinId=%s, 返回无效索引",
             qUtf8Printable(skinId));
    return {};
}

void SkinItemModel::setAppliedSkinId(const QString& skinId)
{
    if (skinId == appliedSkinId_)
        return;
    // The old row must be found before appliedSkinId_ is overwritten, and the signals follow the
    // change so that views read the new mark.
    const QModelIndex before = indexForSkinId(appliedSkinId_);
    const QModelIndex after = indexForSkinId(skinId);
    appliedSkinId_ = skinId;
    if (before.isValid())
        emit dataChanged(before, before, {AppliedRole});
    if (after.isValid())
        emit dataChanged(after, after, {AppliedRole});
}

void SkinItemModel::setThumbnail(int row, const QPixmap& pixmap)
{
    if (row < 0 || row >= thumbnails_.size())
        return;
    thumbnails_[row] = pixmap;
    emit dataChanged(index(row), index(row), {ThumbnailRole});
}

}
