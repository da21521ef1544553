#pragma once

#include "commerce/CommerceTypes.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QTimer>

#include <vector>

class CommerceService;

class LoadStateWidget;
class MembershipCoinPurchaseCard;
class QLabel;
class QPushButton;
class QScrollArea;

/// The top-up page of coins over a widget of the host window: a panel with the coin goods as
/// cards, four to a row, drawn from the user's cache at once and refreshed from the server. A buy
/// places an order, which the web payment completes when it costs money. Deletes itself when
/// closed.
class CoinPurchaseDialog : public OverlayDialog {
    Q_OBJECT

public:
    // Design pixels of the panel.
    static constexpr int kPanelWidth = 1330;
    static constexpr int kPanelHeight = 830;
    static constexpr int kSmallestPanelWidth = 665;
    static constexpr int kSmallestPanelHeight = 415;
    static constexpr int kColumns = 4;
    static constexpr double kScrollTopWithNotice = 144.0;
    static constexpr double kScrollTopWithoutNotice = 100.0;
    static constexpr int kExposureDelayMs = 100;

    /// Fetches and orders through `service`, which outlives the dialog.
    CoinPurchaseDialog(CommerceService& service, QWidget* parent, int scene, int from);
    ~CoinPurchaseDialog() override;

    void loadPageData();
    void onPurchaseClicked(const commerce::CoinGoodsInfos& info);

    QWidget* panel() const;
    QPushButton* closeButton() const { return m_closeButton; }
    LoadStateWidget* loadState() const { return m_loadState; }
    QWidget* busyOverlay() const { return m_busyOverlay; }
    QWidget* noticeBar() const { return m_noticeBar; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    const QList<MembershipCoinPurchaseCard*>& cards() const { return m_cards; }
    bool orderPending() const { return m_orderPending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CommerceService& m_service;
    void buildUi();
    void relayout();
    bool renderFromCache();
    void applyPageData();
    void clearCards();
    void reportCardExposures();
    void reloadPageDataSilently();
    void closeAndDelete();
    std::map<std::string, std::string> reportParams() const;

    int m_scene;
    int m_from;
    QString m_spuDesc;
    QList<commerce::CoinGoodsInfos> m_goodsInfos;
    bool m_goodsLoaded = false;
    bool m_goodsEmpty = false;
    bool m_loadFailed = false;
    bool m_tryCacheOnLoad = true;
    bool m_orderPending = false;
    double m_scrollTop = kScrollTopWithNotice;
    QList<MembershipCoinPurchaseCard*> m_cards;
    QSet<int> m_exposedCards;
    QTimer m_exposureTimer;
    QPixmap m_titlePixmap;

    QLabel* m_panel = nullptr;
    QWidget* m_content = nullptr;
    LoadStateWidget* m_loadState = nullptr;
    QWidget* m_busyOverlay = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_noticeBar = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QWidget* m_divider = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_cardContainer = nullptr;
};
