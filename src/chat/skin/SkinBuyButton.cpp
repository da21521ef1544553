/*
 * Builds a square button whose title is centred by a layout, while the price and its coin are
 * placed by hand below it. The constructor, a new price and a resize all end in applyScale, which
 * sets every size and position from one factor. Texts are kept as members so that it can run again
 * at any time.
 */
#include "chat/skin/SkinBuyButton.h"

#include "chat/skin/SkinStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumiaro::botskin {

namespace {

constexpr int kFontPx = 20;
constexpr int kCoin = 28;
constexpr int kGap = 4;
constexpr int kPriceDrop = 6;

}

SkinBuyButton::SkinBuyButton(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("skinBuyButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    button_ = new QPushButton(this);
    button_->setAccessibleName(QStringLiteral("皮肤购买"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(SkinStyle::buyButton());
    auto* layout = new QVBoxLayout(button_);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(button_);
    // Mouse events over the labels fall through to button_, whose clicked signal is the one passed
    // on as actionConfirmed.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(title_, 0, Qt::AlignCenter);
    price_ = new QLabel(button_);
    price_->setAttribute(Qt::WA_TransparentForMouseEvents);
    coin_ = new QLabel(button_);
    coin_->setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/coin_icon.png")));
    coin_->setScaledContents(true);
    coin_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(button_, &QPushButton::clicked, this, &SkinBuyButton::actionConfirmed);
    scale_ = DesignScale::scale(this);
    applyScale(scale_);
    updatePriceVisibility();
}

void SkinBuyButton::setContent(const QString& title, const QString& price)
{
    titleText_ = title;
    priceText_ = price;
    title_->setText(title);
    price_->setText(price);
    updatePriceVisibility();
}

void SkinBuyButton::updatePriceVisibility()
{
    const bool shown = !priceText_.isEmpty();
    price_->setVisible(shown);
    coin_->setVisible(shown);
    // The row is centred by the width of the price text, so a new price needs a new placement. A
    // hidden row needs none.
    if (shown)
        applyScale(scale_);
}

void SkinBuyButton::applyScale(double scale)
{
    scale_ = scale;
    // A scale of zero or less stays in scale_ and is replaced only locally, so a later call from
    // updatePriceVisibility asks DesignScale again.
    if (scale <= 0)
        scale = DesignScale::scale(this);
    const DesignScale::Scaler px(scale);
    // setFixedSize can bring on a resizeEvent before it returns. The flag stops that event from
    // running this method again with another scale.
    placing_ = true;
    setFixedSize(px(kSide), px(kSide));
    button_->setGeometry(0, 0, px(kSide), px(kSide));
    const QString style = StyleSheet::label(Palette::kWhite, px(kFontPx));
    title_->setStyleSheet(style);
    price_->setStyleSheet(style);
    coin_->setFixedSize(px(kCoin), px(kCoin));
    auto* layout = static_cast<QVBoxLayout*>(button_->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(kGap));
    title_->setText(titleText_);
    price_->setText(priceText_);
    // The layout has to settle first, because the price is placed from the title's bottom edge.
    layout->activate();
    const QSize priceSize = price_->sizeHint();
    price_->resize(priceSize);
    const int gap = px(kGap);
    // At scale 1 a price 40 wide gives x = (224 - 40 - 4 - 28) / 2 = 76. The coin then starts at
    // 120 and ends at 148, which leaves 76 on the right too.
    const int x = (px(kSide) - priceSize.width() - gap - px(kCoin)) / 2;
    const int y = title_->geometry().bottom() + px(kPriceDrop);
    price_->move(x, y);
    coin_->move(x + priceSize.width() + gap, y + priceSize.height() - px(kCoin));
    placing_ = false;
}

void SkinBuyButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!placing_)
        applyScale(DesignScale::scale(this));
}

}
