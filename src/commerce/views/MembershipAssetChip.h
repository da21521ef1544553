#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class CommerceService;

class QLabel;
class QTimer;

/// A pill that shows one of the user's balances: background, badge, amount and an add icon. While
/// the pointer rests on it or on its bubble, a hover bubble hangs under it. What the bubble says,
/// the badge and the click are the subclass's. Bubbles and popups are children of the popup host,
/// the page the chip stands on.
class MembershipAssetChip : public QWidget {
    Q_OBJECT

public:
    // Design pixels.
    static constexpr int kWidth = 173;
    static constexpr int kHeight = 40;
    static constexpr int kBadgeBox = 36;
    static constexpr int kBadgeDrop = 2;
    static constexpr int kAmountX = 38;
    static constexpr int kAmountY = 5;
    static constexpr int kAmountWidth = 100;
    static constexpr int kAmountHeight = 30;
    static constexpr int kAmountFont = 20;
    static constexpr int kAddIcon = 28;
    static constexpr int kAddIconRight = 8;
    static constexpr int kBubbleGap = 8;
    static constexpr int kHideDelayMs = 80;
    static constexpr const char* kBackground = ":/Lumiaro/resources/bg_membership_asset_chip.png";
    static constexpr const char* kAddIconPath = ":/Lumiaro/resources/icon_membership_asset_add.png";

    /// The balances come from `service`, which outlives the chip.
    MembershipAssetChip(CommerceService& service, QWidget* popupHost, int scene, int fromId,
                        int pageId, QWidget* parent);

    /// Lays the chip out again at its window's scale, and its bubble when one is open.
    void updateScale();

    virtual void setReportContext(int scene, int fromId, int pageId);
    virtual void restoreReportContext();

    int scene() const { return m_scene; }
    int fromId() const { return m_fromId; }
    int pageId() const { return m_pageId; }
    QString amountText() const;
    QWidget* hoverBubble() const { return m_hoverBubble; }
    /// The pointer left the chip and its bubble, and the bubble waits for its hide.
    bool hoverBubbleHidePending() const;
    /// The badge the chip shows for what it knows of the balance.
    virtual QString badgeIconPath() const = 0;

protected:
    virtual QWidget* createHoverBubble(QWidget* parent) = 0;
    virtual void syncHoverBubble(QWidget* bubble);
    /// The popup host while it lives, else the chip's window.
    virtual QWidget* popupHost() const;
    virtual void onChipClicked() = 0;

    CommerceService& service() const { return m_service; }
    bool hasLivePopupHost() const { return !m_popupHost.isNull(); }
    void setAmount(const QString& text);
    void setBadge(const QPixmap& badge);
    void showHoverBubble();
    void hideHoverBubble();
    void placeHoverBubble();
    /// The page session of the chip's page.
    std::string pageSession() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadImages();
    void updateLayout();
    void onHideTimeout();

    CommerceService& m_service;
    QPointer<QWidget> m_hoverBubble;
    QPointer<QWidget> m_popupHost;
    int m_scene;
    int m_fromId;
    int m_pageId;
    int m_savedScene;
    int m_savedFromId;
    int m_savedPageId;
    QLabel* m_amountLabel;
    QLabel* m_addIconLabel;
    QPixmap m_background;
    QPixmap m_badge;
    QPixmap m_addIcon;
    QTimer* m_hideTimer;
};
