#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class CommerceService;

class QTimer;
class QVariantAnimation;

/// The membership centre's banners above the plan cards: pictures that slide left every 3 s
/// while the banner is shown, follow a drag, and open their link when clicked.
class MembershipSubscriptionBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRotateMs = 3000;
    static constexpr int kSlideMs = 250;
    static constexpr int kDragThreshold = 50;
    static constexpr int kClickRepeatMs = 500;

    struct BannerItem {
        QUrl imageUrl;
        QUrl jumpUrl;
        QPixmap pixmap;
        QStringList exposeStatUrls;
        QStringList clickStatUrls;
        QString materialId;
        QString ruleId;
    };

    /// Reports through `service`, which outlives the card.
    MembershipSubscriptionBanner(const CommerceService& service, int fromId, QWidget* parent);
    ~MembershipSubscriptionBanner() override;

    void setBanners(const QList<BannerItem>& items);
    void setItemPixmap(int index, const QPixmap& pixmap);
    /// 0 × 0 without slides, else the design size at the window's scale.
    void updateSize();

    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_currentIndex; }
    bool isRotating() const;

    /// The link a click opens: "coin_purchase" and "energy_exchange" become in-program links of
    /// the shop, a full link stays as it is.
    QString buildJumpUrl(const QString& jump) const;

signals:
    void bannersChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const CommerceService& m_service;
    double slideWidth() const;
    double slideHeight() const;
    double slideStep() const;
    void stopAnimation();
    void animateOffsetTo(double target, std::function<void()> done);
    void nextBannerAnimated();
    void showNext();
    void showPrevious();
    void snapBack();
    void reportCurrentExposure();
    void clickBanner();
    std::map<std::string, std::string> buildReportParams() const;
    QPixmap cachedScaledPixmap(int index, double width, double height);

    QList<BannerItem> m_items;
    QList<bool> m_exposeReported;
    int m_currentIndex = 0;
    QTimer* m_rotateTimer = nullptr;
    QElapsedTimer m_clickClock;
    int m_lastClickIndex = -1;
    int m_pressX = 0;
    bool m_pressed = false;
    double m_dragOffset = 0;
    bool m_animating = false;
    QVariantAnimation* m_animation = nullptr;
    QList<QPixmap> m_scaledCache;
    double m_cachedWidth = 0;
    double m_cachedHeight = 0;
    const int m_scene = 5;
    const int m_fromId;
};
