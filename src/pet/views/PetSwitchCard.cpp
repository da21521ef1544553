/*
 * Shows a background picture with a strip on it that holds a caption and a toggle. The card keeps
 * no checked state of its own: the toggle holds it, and its signal is passed on as toggled, which
 * MainPetPanel forwards in turn. The constructor builds the parts and ends in setScale, which
 * places them again whenever the scale changes.
 */
#include "pet/views/PetSwitchCard.h"

#include "pet/views/PetPanelLayout.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lumiaro {

using namespace petpanel;

namespace {

constexpr char kBackground[] = ":/Lumiaro/resources/skin_sync_bg.png";
constexpr char kStrip[] = ":/Lumiaro/resources/main_pet_switch_bg.png";
constexpr int kMarginLeft = 15;
constexpr int kMarginTop = 12;
constexpr int kMarginRight = 18;
constexpr int kMarginBottom = 12;

}

PetSwitchCard::PetSwitchCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("petSwitchCard"));
    const DesignScale::Scaler px(this);
    // Comes before the background is placed, since rect() reads this size.
    setFixedSize(px(kSwitchCardWidth), px(kSwitchCardHeight));
    m_background = new QLabel(this);
    m_background->setAlignment(Qt::AlignCenter);
    m_background->setScaledContents(true);
    m_background->setPixmap(
        uiutils::LegacyImageLoader::loadLocalCached(QString::fromLatin1(kBackground)));
    m_background->setGeometry(rect());

    m_switchContainer = new QWidget(this);
    m_switchContainer->setObjectName(QStringLiteral("petSwitchContainer"));
    m_switchContainer->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name set above, so the two must change together. Naming the id
    // also keeps the strip picture off the child widgets.
    m_switchContainer->setStyleSheet(
        StyleSheet::picture(QString::fromLatin1(kStrip), "QWidget#petSwitchContainer"));
    m_text = new QLabel(QStringLiteral("在桌面唤起角色桌宠形象"), m_switchContainer);
    m_text->setObjectName(QStringLiteral("petSwitchLabel"));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setStyleSheet(StyleSheet::framelessLabel(Palette::kWhite));
    m_toggle = new FloatBallVisibilityToggle(m_switchContainer);
    m_toggle->setColors(Palette::kMint, Palette::kWhite, Palette::kWhite);
    connect(m_toggle, &FloatBallVisibilityToggle::toggled, this, &PetSwitchCard::toggled);

    m_layout = new QHBoxLayout(m_switchContainer);
    m_layout->setContentsMargins(px(kMarginLeft), px(kMarginTop), px(kMarginRight),
                                 px(kMarginBottom));
    m_layout->setSpacing(0);
    // The caption has the whole stretch and takes the spare width, which pushes the toggle to the
    // right end.
    m_layout->addWidget(m_text, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(m_toggle, 0, Qt::AlignRight | Qt::AlignVCenter);
    setScale(px.factor());
}

// Needs the card's new size to be set already, because the background and the strip are placed
// from it. The caller does that, as in MainPetPanel::placeSwitchCard.
void PetSwitchCard::setScale(double scale)
{
    const DesignScale::Scaler px(scale);
    m_background->setGeometry(rect());
    const int width = px(kSwitchCardWidth);
    const int height = px(kSwitchStripHeight);
    // The strip is centred across and measured up from the bottom. At scale 1, in a card of
    // 380x88, it lands at x = 0, y = 23.
    m_switchContainer->setGeometry((this->width() - width) / 2,
                                   this->height() - px(kSwitchStripBottomGap) - height, width,
                                   height);
    m_toggle->setScale(scale);
    // Starts from the label's current font, so that just the pixel size changes.
    QFont font = m_text->font();
    font.setPixelSize(px(kSwitchTextPixels));
    m_text->setFont(font);
}

}
