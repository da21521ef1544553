#pragma once

#include "pet/skin/SkinItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPixmap>

namespace lumiaro::botskin {

/// The rows of the skin page: an optional card in row 0, then the skins, each with a thumbnail
/// that follows its row.
class SkinItemModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        ThumbnailRole = Qt::UserRole + 2,
        StateRole = Qt::UserRole + 3,
        AppliedRole = Qt::UserRole + 4,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Replaces the skin rows and keeps row 0.
    void setItems(const QList<SkinItem>& items, const QString& appliedSkinId);
    void setInspirationItem(const SkinItem& item);
    void removeInspirationItem();
    bool hasInspiration() const { return hasInspiration_; }
    const SkinItem& inspirationItem() const { return inspirationItem_; }
    QModelIndex indexForSkinId(const QString& skinId) const;
    void setAppliedSkinId(const QString& skinId);
    const QString& appliedSkinId() const { return appliedSkinId_; }
    /// A default item for a row out of range.
    SkinItem itemAt(int row) const;
    void setThumbnail(int row, const QPixmap& pixmap);

private:
    SkinItem* itemPointer(int row);

    SkinItem inspirationItem_;
    bool hasInspiration_ = false;
    QList<SkinItem> items_;
    QList<QPixmap> thumbnails_;
    QString appliedSkinId_;
};

/// A default item when the variant holds none.
SkinItem skinItemFromVariant(const QVariant& value);

}
