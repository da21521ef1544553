#pragma once

#include "pet/skin/SkinItem.h"
#include "ui/imagekit/ImageCancelToken.h"

#include <QHash>
#include <QSize>
#include <QWidget>

namespace lumiaro::botskin {

class SkinCardListView;
class SkinItemDelegate;
class SkinItemModel;

/// The skin cards of the skin page: picks the preview card, loads remote thumbnails at the card's
/// size and tells which cards are in view. Its current index is the page's selected skin.
class SkinItemListView : public QWidget {
    Q_OBJECT

public:
    explicit SkinItemListView(QWidget* parent = nullptr);
    ~SkinItemListView() override;

    /// Without `keepCurrent`, or when the current card is gone, the applied skin becomes current.
    void setItems(const QList<SkinItem>& items, const QString& appliedSkinId, bool keepCurrent);
    SkinItem currentItem() const;
    void loadThumbnailAt(int row);
    void loadAllThumbnails();
    /// The real skins with at least `minRatio` of their card in view.
    QList<SkinItem> visibleItems(double minRatio) const;
    void applyScale(double scale);
    void cancelThumbnailLoads();

    SkinItemModel* model() const { return model_; }
    SkinCardListView* cardView() const { return view_; }
    int pendingThumbnailCount() const { return static_cast<int>(pendingThumbnailLoads_.size()); }

signals:
    void itemClicked(QString skinId);
    void retryClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectIndex(const QModelIndex& index);
    double pixelRatio() const;

    SkinCardListView* view_ = nullptr;
    SkinItemModel* model_ = nullptr;
    SkinItemDelegate* delegate_ = nullptr;
    double scale_ = 1.0;
    QSize lastPhysicalCardSize_;
    QHash<QString, ImageCancelToken> pendingThumbnailLoads_;
};

}
