#pragma once

#include "pet/skin/SkinItem.h"
#include "sdk/pharox/Events.h"
#include "ui/imagekit/ImageCancelToken.h"
#include "ui/page/IPageAnalytics.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class CommerceService;

class HoverHintBubble;
class LoadStateWidget;
class AgentInfoManager;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;
class WindowBackWidget;

namespace lumiaro::botskin {

class DailySkinManager;
class PosterOverlayWidget;
class RoundedCornerLabel;
class SkinBuyButton;
class SkinItemListView;
class SkinPurchaseButton;
class SkinSyncCard;

/// The wardrobe of the current character, laid over the chat page: the skin cards, the preview,
/// apply and unlock, the random or fixed mode, the wallpaper sync and a full-screen preview. It
/// keeps no skins of its own: its owner fills it and answers its signals. It reports what the
/// user sees and presses.
class SkinPageWindow : public QWidget, public IPageAnalytics {
    Q_OBJECT
    Q_INTERFACES(IPageAnalytics)
    Q_PROPERTY(double posterScale READ posterScale WRITE setPosterScale)

public:
    static constexpr int kExposureTickMs = 200;
    static constexpr qint64 kExposureDwellMs = 1000;
    static constexpr int kPosterAnimationMs = 450;
    static constexpr double kPosterStartScale = 1.12;
    static constexpr int kToastMs = 3000;

    /// Syncs the desktop wallpaper through `skins` and names the character from `agents`; its
    /// analytics carry the report parameters of `commerce`. All three outlive the page.
    SkinPageWindow(DailySkinManager& skins, AgentInfoManager& agents,
                   const CommerceService& commerce, QWidget* parent = nullptr);
    ~SkinPageWindow() override;

    PageId pageId() const override { return PageId::WardrobePage; }
    ReportParams extraParams() const override { return analyticsParams(); }

    QString appliedSkinId;

    SkinItemListView* cardList() const { return cardList_; }
    LoadStateWidget* loadState() const { return loadState_; }
    SkinPurchaseButton* purchaseButton() const { return purchaseButton_; }
    SkinBuyButton* buyButton() const { return buyButton_; }
    SkinSyncCard* syncCard() const { return syncCard_; }
    QPushButton* randomToggle() const { return randomToggle_; }
    QPushButton* previewButton() const { return previewButton_; }
    QWidget* summaryContainer() const { return summaryContainer_; }
    PosterOverlayWidget* poster() const { return poster_; }
    QLabel* backgroundLabel() const;
    bool isSkinSyncEnabled() const { return isSkinSyncEnabled_; }
    bool previewMode() const { return previewMode_; }

    /// The user's coins; none unless the owner tells.
    void setCoinBalanceSource(std::function<double()> balance);

    void refreshSelectedSkinPanel();
    void setInspirationItem(const SkinItem& item);
    void removeInspirationItem();
    QPixmap thumbnailForSkinId(const QString& skinId) const;
    void showPoster(const QString& url, bool animate, const QPixmap& placeholder);
    /// Cancels the poster's load and hides it.
    void hidePoster();

    double posterScale() const { return posterScale_; }
    void setPosterScale(double scale);

    ReportParams analyticsParams() const;
    void checkSkinExposure();
    void reportItemExposure(const SkinItem& item);
    void reportBuyExposure();
    void reportLimitGuideExposure();
    void resetExposureTracking();

    void enterPreview();
    void exitPreview();
    /// Shows or hides a part of the page (the owner's too: the card list, the load state), or,
    /// during the full-screen preview, what it does at the preview's end.
    void setPartShown(QWidget* part, bool shown);

signals:
    void itemPreview(lumiaro::botskin::SkinItem item);
    void buySkin(lumiaro::botskin::SkinItem item);
    void applySkin(lumiaro::botskin::SkinItem item);
    void skinPageClosed();
    void refreshClicked();
    void retryInspiration();
    void previewEntered();
    void previewExited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const CommerceService& m_commerce;

    void relayout();
    void onItemClicked();
    void updateBuyButton(const SkinItem& item, bool isPlaceholder, bool hasSkin, bool isLocked);
    bool updatePurchaseButton(const SkinItem& item, bool isPlaceholder, bool hasSkin);
    void updateSummary();
    void onPurchaseConfirmed();
    void showSwitchToRandomConfirm(const SkinItem& item);
    void onBuyConfirmed();
    void onRandomToggleClicked();
    void updateRandomToggleIcon();
    void updateRandomToggleHint();
    void onSkinSyncToggled(bool checked);
    void onInspirationRetry();
    void report(ElementId element, ReportParams params, bool expose = false) const;
    std::string pageSession() const;

    DailySkinManager& skins_;
    AgentInfoManager& agents_;
    RoundedCornerLabel* background_ = nullptr;
    QLabel* titleIcon_ = nullptr;
    SkinItemListView* cardList_ = nullptr;
    bool isSkinSyncEnabled_ = false;
    SkinSyncCard* syncCard_ = nullptr;
    WindowBackWidget* backStrip_ = nullptr;
    SkinPurchaseButton* purchaseButton_ = nullptr;
    SkinBuyButton* buyButton_ = nullptr;
    LoadStateWidget* loadState_ = nullptr;
    QPushButton* randomToggle_ = nullptr;
    HoverHintBubble* hoverHint_ = nullptr;
    bool hoverOnRandomHalf_ = true;
    QWidget* summaryContainer_ = nullptr;
    QLabel* summaryBackground_ = nullptr;
    QLabel* summaryText_ = nullptr;
    QString summary_;
    QPushButton* previewButton_ = nullptr;
    bool previewMode_ = false;
    QList<QPointer<QWidget>> hiddenForPreview_;
    PosterOverlayWidget* poster_ = nullptr;
    QPropertyAnimation* posterAnimation_ = nullptr;
    double posterScale_ = 1.0;
    ImageCancelToken posterLoad_;
    QSet<QString> exposedBuySkinIds_;
    QSet<QString> exposedItemIds_;
    bool limitGuideExposed_ = false;
    bool subscribeButtonExposed_ = false;
    QTimer* exposureTimer_ = nullptr;
    QHash<QString, qint64> pendingExposure_;
    std::function<double()> coinBalance_;
};

/// The page's parameters plus those of one skin.
ReportParams skinReportParams(const SkinPageWindow& page, const SkinItem& item);

}
