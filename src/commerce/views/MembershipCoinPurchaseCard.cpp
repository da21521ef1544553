/*
 * Paints a card for one coin pack: background, icon, tag, description bubble, amount and the
 * picture of the buy button. Only the button's text and the description are child widgets, which
 * Qt draws over what the card has painted. setCoinGoodsInfo copies the pack into members, and an
 * empty text switches its part off in layout and painting alike. Both work out their rectangles
 * from the same constants, so a change of geometry in one has to be made in the other. The
 * button's hover reaches paintEvent through the event filter and m_buyHovered.
 */
#include "commerce/views/MembershipCoinPurchaseCard.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// Design pixels.
constexpr int kBuyTop = 238;
constexpr QSize kBuySize{260, 57};
constexpr int kBuyFont = 20;
// Lower bound for the scaled fonts of the button, the tag and the amount.
constexpr int kSmallestFont = 10;
constexpr int kDescWidth = 140;
constexpr int kDescFont = 15;
constexpr int kDescImage = 22;
constexpr int kBubbleTop = 170;
constexpr int kBubbleHeight = 42;
constexpr int kBubblePadding = 10;
constexpr int kDescDrop = 5;
constexpr int kIconSide = 150;
constexpr int kIconTop = 30;
// The negative x starts the tag just outside the card's left edge, where the widget clips it.
constexpr QRect kTag{-2, 31, 128, 42};
constexpr int kStar = 20;
constexpr int kStarLeft = 18;
constexpr int kStarGap = 4;
constexpr int kTagRight = 18;
constexpr int kTagFont = 16;
constexpr int kAmountTop = 207;
constexpr int kAmountBadge = 36;
constexpr int kAmountFont = 22;

const QColor kLight = Palette::kShopCoinCardLight;
const QColor kAmountColour = Palette::kCreamText;
const QColor kPriceColour = Palette::kShopCoinCardPrice;

}

MembershipCoinPurchaseCard::MembershipCoinPurchaseCard(QWidget* parent)
    : QWidget(parent)
    , m_buyButton(new QPushButton(this))
    , m_description(
          new MappedImageTextWidget(this, QString(), membershipBadgeIcons(),
                                    {kDescWidth, 0, kDescFont, kLight, kDescImage, 1, true}))
{
    setAutoFillBackground(false);
    setMouseTracking(true);
    m_buyButton->setFlat(true);
    m_buyButton->setCursor(Qt::PointingHandCursor);
    m_buyButton->setStyleSheet(ShopStyle::coinCardBuy());
    m_buyButton->hide();
    // The card paints the button's background itself, so it has to learn of the pointer entering
    // and leaving the button.
    m_buyButton->installEventFilter(this);
    // m_info is read at the time of the click, so the signal carries the pack that was set last.
    connect(m_buyButton, &QPushButton::clicked, this, [this] { emit purchaseClicked(m_info); });
    // Presses on the description go through to the card.
    m_description->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_description->hide();

    m_background = ImagePixmapCache::loadLocal(kBackground);
    m_buyNormal = ImagePixmapCache::loadLocal(kBuyNormal);
    m_buyHover = ImagePixmapCache::loadLocal(kBuyHover);
    m_coinBadge = ImagePixmapCache::loadLocal(coinBadgeIconPath());
    m_tagBackground = ImagePixmapCache::loadLocal(kTagBackground);
    m_tagStar = ImagePixmapCache::loadLocal(kTagStar);
    m_bubble = ImagePixmapCache::loadLocal(kBubble);
    m_placeholder = ImagePixmapCache::loadLocal(kPlaceholder);
    m_icon = m_placeholder;
}

MembershipCoinPurchaseCard::~MembershipCoinPurchaseCard() = default;

int MembershipCoinPurchaseCard::px(double value) const
{
    return DesignScale::roundAway(value * DesignScale::scale(this));
}

void MembershipCoinPurchaseCard::setCoinGoodsInfo(const commerce::CoinGoodsInfos& info)
{
    m_info = info;
    m_badgeText = info.badge;
    m_descriptionText = info.desc;
    // The text goes in before layoutDescText runs, since that centres the label by its width.
    m_description->setText(info.desc);
    m_description->setVisible(!info.desc.isEmpty());
    m_amountText = QString::number(info.num);
    m_priceText = info.price;
    // A pack without a price cannot be bought from the card: the button is hidden, and paintEvent
    // leaves its picture out as well.
    if (!m_priceText.isEmpty()) {
        m_buyButton->setText(m_priceText);
        m_buyButton->show();
    } else {
        m_buyButton->hide();
    }
    // Back to the placeholder first, so that the former pack's icon does not stand beside the new
    // texts while the picture loads. If loading fails, the placeholder stays.
    m_icon = m_placeholder;
    if (!info.pic.isEmpty())
        loadImage(info.pic, this, [this](const ImageResult& result) {
            if (result.image.isNull())
                return;
            m_icon = QPixmap::fromImage(result.image);
            update();
        });
    layoutBuyButton();
    layoutDescText();
    update();
}

void MembershipCoinPurchaseCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBuyButton();
    layoutDescText();
}

void MembershipCoinPurchaseCard::layoutBuyButton()
{
    if (m_priceText.isEmpty())
        return;
    // The same rectangle as `buy` in paintEvent, which puts the button's text on its painted
    // picture. At scale 1 a card 300 wide gives x = (300 - 260) / 2 = 20.
    m_buyButton->setGeometry((width() - px(kBuySize.width())) / 2, px(kBuyTop),
                             px(kBuySize.width()), px(kBuySize.height()));
    m_buyButton->setFont(FontManager::font(1, std::max(kSmallestFont, px(kBuyFont))));
    m_buyButton->setStyleSheet(ShopStyle::coinCardBuyPrice(kPriceColour));
}

void MembershipCoinPurchaseCard::layoutDescText()
{
    if (m_descriptionText.isEmpty()) {
        m_description->hide();
        return;
    }
    const int textWidth = std::max(1, m_description->width());
    const int padding = px(kBubblePadding);
    // Centres the label inside the bubble that paintEvent draws. With a width of 300, a text of
    // 140 and a padding of 10, the text starts at 10 + 140 / 2 = 80 and the bubble at (300 - 160)
    // / 2 = 70.
    m_description->move(padding + (width() - 2 * padding - textWidth) / 2,
                        px(kBubbleTop) + px(kDescDrop));
    m_description->show();
}

bool MembershipCoinPurchaseCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buyButton
        && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // Both event types come through here, and anything but Enter clears the flag. The card is
        // repainted, not the button, because the picture is the card's.
        m_buyHovered = event->type() == QEvent::Enter;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

QPixmap MembershipCoinPurchaseCard::fitted(const QPixmap& picture, QSize size,
                                           Qt::AspectRatioMode mode) const
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const double dpr = devicePixelRatioF();
    QPixmap scaled = picture.scaled(size * dpr, mode, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    return scaled;
}

void MembershipCoinPurchaseCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const double dpr = devicePixelRatioF();
    // Turns a fitted picture's device pixels back into the units the painter's coordinates use.
    auto logical = [dpr](const QPixmap& p) { return p.size() / dpr; };

    // The background covers the whole card and the excess is cut off evenly on both sides: a
    // square picture on a card of 300 by 400 becomes 400 by 400 and is drawn at x = -50.
    if (const QPixmap background = fitted(m_background, {w, h}, Qt::KeepAspectRatioByExpanding);
        !background.isNull()) {
        const QSize size = logical(background);
        painter.drawPixmap((w - size.width()) / 2, (h - size.height()) / 2, background);
    }
    // Centred across the card but not down it; a wide, low icon keeps its top at kIconTop.
    if (const QPixmap icon = fitted(m_icon, {px(kIconSide), px(kIconSide)}, Qt::KeepAspectRatio);
        !icon.isNull())
        painter.drawPixmap((w - logical(icon).width()) / 2, px(kIconTop), icon);

    if (!m_badgeText.isEmpty()) {
        const QRect tag(px(kTag.x()), px(kTag.y()), px(kTag.width()), px(kTag.height()));
        if (!m_tagBackground.isNull())
            painter.drawPixmap(tag, fitted(m_tagBackground, tag.size(), Qt::IgnoreAspectRatio));
        const QPixmap star = fitted(m_tagStar, {px(kStar), px(kStar)}, Qt::KeepAspectRatio);
        // A missing star takes no room before the text.
        const QSize starSize = star.isNull() ? QSize(0, 0) : logical(star);
        const QFont font = FontManager::font(2, std::max(kSmallestFont, px(kTagFont)));
        const int fontHeight = QFontMetrics(font).height();
        // Star and text are each centred in a line as high as the taller of them. At scale 1, with
        // a font height of 22, the line starts at 31 + (42 - 22) / 2 = 41, the text at 41 and the
        // star, 20 high, at 42.
        const int lineHeight = std::max(starSize.height(), fontHeight);
        const int lineTop = tag.top() + (px(kTag.height()) - lineHeight) / 2;
        const int starX = tag.left() + px(kStarLeft);
        if (!star.isNull())
            painter.drawPixmap(starX, lineTop + (lineHeight - starSize.height()) / 2, star);
        const int textX = starX + starSize.width() + px(kStarGap);
        // What the tag leaves for the text: at scale 1, 128 - 18 - 4 - 20 - 18 = 68 with a square
        // star, and 88 without one.
        const int textWidth =
            px(kTag.width()) - px(kStarLeft) - px(kStarGap) - starSize.width() - px(kTagRight);
        painter.setFont(font);
        painter.setPen(kLight);
        painter.drawText(
            QRect(textX, lineTop + (lineHeight - fontHeight) / 2, textWidth, fontHeight),
            Qt::AlignLeft | Qt::AlignVCenter, m_badgeText);
    }

    if (!m_descriptionText.isEmpty()) {
        // The bubble's width follows the description label, while its height is fixed. The lower
        // bound of 1 matches layoutDescText, so both centre on the same width.
        const int textWidth = m_description ? std::max(1, m_description->width()) : px(kDescWidth);
        const int bubbleWidth = textWidth + 2 * px(kBubblePadding);
        const QRect bubble((w - bubbleWidth) / 2, px(kBubbleTop), bubbleWidth, px(kBubbleHeight));
        if (!m_bubble.isNull())
            painter.drawPixmap(bubble, fitted(m_bubble, bubble.size(), Qt::IgnoreAspectRatio));
    }

    if (!m_amountText.isEmpty()) {
        const QString text = QStringLiteral("x %1").arg(m_amountText);
        const QFont font = FontManager::font(1, std::max(kSmallestFont, px(kAmountFont)));
        const QFontMetrics metrics(font);
        const int textWidth = metrics.horizontalAdvance(text);
        const int fontHeight = metrics.height();
        const int badge = px(kAmountBadge);
        // Badge and text are centred as one block: with a width of 300, a badge of 36 and a text
        // of 44, the badge starts at 110 and the text at 146. The badge's room is kept even if its
        // picture is missing.
        const int x0 = (w - badge - textWidth) / 2;
        const int lineHeight = std::max(badge, fontHeight);
        const int top = px(kAmountTop);
        if (!m_coinBadge.isNull())
            painter.drawPixmap(QRect(x0, top + (lineHeight - badge) / 2, badge, badge),
                               fitted(m_coinBadge, {badge, badge}, Qt::IgnoreAspectRatio));
        painter.setFont(font);
        painter.setPen(kAmountColour);
        painter.drawText(
            QRect(x0 + badge, top + (lineHeight - fontHeight) / 2, textWidth, fontHeight),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    if (!m_priceText.isEmpty()) {
        const QRect buy((w - px(kBuySize.width())) / 2, px(kBuyTop), px(kBuySize.width()),
                        px(kBuySize.height()));
        // A reference avoids copying the pixmap. If the chosen picture did not load, nothing is
        // painted and the button's text stands alone.
        const QPixmap& picture = m_buyHovered ? m_buyHover : m_buyNormal;
        if (!picture.isNull())
            painter.drawPixmap(buy, fitted(picture, buy.size(), Qt::IgnoreAspectRatio));
    }
}
