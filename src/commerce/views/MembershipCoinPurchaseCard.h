/*
 * Declares a card that shows one set of coin goods and passes it on when a purchase is asked for.
 * setCoinGoodsInfo() takes the goods, info() hands the stored record back and purchaseClicked
 * carries a record of the same type, so a listener needs no lookup of its own. The badge,
 * description, amount and price texts are kept beside the record, apart from the pictures for the
 * card and both states of its button.
 */
#pragma once

#include "commerce/CommerceTypes.h"

#include <QPixmap>
#include <QWidget>

// Only declared here, so code that calls into descriptionWidget() must include that widget's own
// header.
class MappedImageTextWidget;
class QPushButton;

/// One tile of the coin purchase grid: the goods' icon, tag, title, number of coins and a buy
/// button with the price as the server writes it. It lays out its content by its window's scale.
class MembershipCoinPurchaseCard : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kBackground =
        ":/Lumiaro/resources/bg_membership_coin_purchase_card.png";
    static constexpr const char* kBuyNormal =
        ":/Lumiaro/resources/btn_membership_coin_purchase_buy_normal.png";
    static constexpr const char* kBuyHover =
        ":/Lumiaro/resources/btn_membership_coin_purchase_buy_hover.png";
    static constexpr const char* kTagBackground =
        ":/Lumiaro/resources/bg_membership_coin_purchase_tag.png";
    static constexpr const char* kTagStar =
        ":/Lumiaro/resources/icon_membership_coin_purchase_tag_star.png";
    static constexpr const char* kBubble =
        ":/Lumiaro/resources/bg_membership_coin_purchase_bubble.png";
    static constexpr const char* kPlaceholder =
        ":/Lumiaro/resources/img_membership_coin_purchase_placeholder.png";

    explicit MembershipCoinPurchaseCard(QWidget* parent);
    ~MembershipCoinPurchaseCard() override;

    void setCoinGoodsInfo(const commerce::CoinGoodsInfos& info);

    // Refers to the card's own member, so a caller that must outlive the card or its next goods
    // needs a copy.
    const commerce::CoinGoodsInfos& info() const { return m_info; }
    QPushButton* buyButton() const { return m_buyButton; }
    MappedImageTextWidget* descriptionWidget() const { return m_description; }
    bool buyHovered() const { return m_buyHovered; }

signals:
    // The record travels by value, so a slot can go on reading it even if the card gets other
    // goods meanwhile.
    void purchaseClicked(commerce::CoinGoodsInfos info);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int px(double value) const;
    void layoutBuyButton();
    void layoutDescText();
    QPixmap fitted(const QPixmap& picture, QSize size, Qt::AspectRatioMode mode) const;

    commerce::CoinGoodsInfos m_info;
    QString m_badgeText;
    QPixmap m_icon;
    QString m_descriptionText;
    QString m_amountText;
    QString m_priceText;
    bool m_buyHovered = false;
    // Without an initialiser, unlike m_buyHovered, so the constructor has to set this and
    // m_description before an accessor is used.
    QPushButton* m_buyButton;
    MappedImageTextWidget* m_description;
    QPixmap m_background;
    QPixmap m_buyNormal;
    QPixmap m_buyHover;
    QPixmap m_coinBadge;
    QPixmap m_tagBackground;
    QPixmap m_tagStar;
    QPixmap m_bubble;
    QPixmap m_placeholder;
};
