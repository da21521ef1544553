/*
 * Lays a caption and a switch in a centred row over a stretched background picture and passes the
 * switch's toggles on as a signal. Sizes are set only in applyScale, which the constructor runs
 * once; there is no resize handler, so a later change of size takes effect when the owner calls it
 * again.
 */
#include "chat/skin/SkinSyncCard.h"

#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lumiaro::botskin {

namespace {
constexpr int kRowWidth = 498;
constexpr int kRowHeight = 54;
constexpr int kRowTop = 8;
constexpr int kFontPx = 18;
}

SkinSyncCard::SkinSyncCard(QWidget* parent)
    : QWidget(parent)
{
    // Made before the row, so it is stacked beneath it as the older sibling.
    background_ = new QLabel(this);
    background_->setPixmap(QPixmap(QStringLiteral(":/Lumiaro/resources/skin_sync_bg.png")));
    background_->setScaledContents(true);
    background_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    row_ = new QWidget(this);
    row_->setStyleSheet(StyleSheet::frameless("QWidget"));
    text_ = new QLabel(QStringLiteral("当前时刻同步为电脑壁纸"), row_);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_->setStyleSheet(StyleSheet::framelessLabel(Palette::kWhite));
    syncToggle = new FloatBallVisibilityToggle(row_);
    syncToggle->setColors(Palette::kChosenOrange, Palette::kWhite, Palette::kWhite);
    connect(syncToggle, &FloatBallVisibilityToggle::toggled, this, &SkinSyncCard::skinSyncToggled);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 8, 12, 8);
    layout->setSpacing(0);
    layout->addWidget(text_, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(syncToggle, 0, Qt::AlignRight | Qt::AlignVCenter);
    applyScale(DesignScale::scale(this));
}

void SkinSyncCard::applyScale(double scale)
{
    const DesignScale::Scaler px(scale);
    background_->setGeometry(rect());
    const int width = px(kRowWidth);
    // Centres the row: in a card 538 wide with a row of 498, it starts at (538 - 498) / 2 = 20. A
    // narrower card gives a negative start and cuts both ends.
    row_->setGeometry((this->width() - width) / 2, px(kRowTop), width, px(kRowHeight));
    syncToggle->setScale(scale);
    QFont font = text_->font();
    font.setPixelSize(std::max(1, px(kFontPx)));
    text_->setFont(font);
}

}
