/*
 * Shows what the selected coins buy and makes a label act as the exchange button by filtering its
 * events. Whether the button is off lives in the label's `_disabled` property, which both the
 * event filter and the picture choice read, so it has to be set before the picture is drawn again.
 * relayout sets geometry, state and picture together; setExchangeOff changes the state between
 * layouts.
 */
#include "commerce/views/EnergyConfirmBar.h"

#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/EnergyExchangeTexts.h"
#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QEvent>
#include <QLabel>

namespace {

const QString kNormal =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_normal.png");
const QString kHover = QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_hover.png");
const QString kOff =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_disabled.png");

/// The text's look in design pixels.
MappedImageTextWidget::Style textStyle()
{
    MappedImageTextWidget::Style style;
    style.width = 866;
    style.fontStyle = FontManager::Medium;
    style.fontSize = 19;
    style.color = Palette::kShopConfirmText;
    style.imageSize = 36;
    style.maxLines = 1;
    return style;
}

}

EnergyConfirmBar::EnergyConfirmBar(QWidget* parent)
    : QWidget(parent)
    , m_normal(uiutils::LegacyImageLoader::loadLocalCached(kNormal))
    , m_hover(uiutils::LegacyImageLoader::loadLocalCached(kHover))
    , m_off(uiutils::LegacyImageLoader::loadLocalCached(kOff))
{
    setObjectName(QStringLiteral("confirmBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_text = new MappedImageTextWidget(this, EnergyExchangeTexts::confirmBar(0, 0),
                                       membershipBadgeIcons(), textStyle());
    m_button = EnergyExchangeLook::clearLabel({}, this);
    m_button->setObjectName(QStringLiteral("exchangeButton"));
    m_button->setCursor(Qt::PointingHandCursor);
    // Off from the start, as nothing is selected yet. This is a property of its own, not QWidget's
    // enabled state, so the label goes on receiving events.
    m_button->setProperty("_disabled", true);
    m_button->installEventFilter(this);
}

void EnergyConfirmBar::setSelection(int coins, qint64 energy)
{
    const QString text = EnergyExchangeTexts::confirmBar(coins, energy);
    if (text != m_text->text())
        m_text->setText(text);
}

bool EnergyConfirmBar::exchangeOff() const
{
    return m_button->property("_disabled").toBool();
}

void EnergyConfirmBar::setExchangeOff(bool off)
{
    // An unchanged state returns early, which also leaves a hover picture in place.
    if (off == exchangeOff())
        return;
    m_button->setProperty("_disabled", off);
    showButtonImage(false);
}

// Reads the bar's own width and height, so the bar must have its geometry before this is called.
void EnergyConfirmBar::relayout(const EnergyExchangeLook& look, bool off)
{
    if (look.stylePass)
        setStyleSheet(ShopStyle::energyConfirmBar(look.r(8)));
    placeText(look);
    const int barWidth = width();
    // Anchored to the right edge: at scale 1 a bar 1120 wide puts the button at x = 1120 - 7 - 175
    // = 938 and y = 10.
    m_button->setGeometry(barWidth - look.r(7) - look.r(175), (look.r(80) - look.r(60)) / 2,
                          look.r(175), look.r(60));
    m_button->setProperty("_disabled", off);
    showButtonImage(false);
}

void EnergyConfirmBar::placeText(const EnergyExchangeLook& look)
{
    m_text->adjustSize();
    // A text taller than the bar starts at its top edge, not above it.
    m_text->move(look.r(34), std::max((height() - m_text->height()) / 2, 0));
}

bool EnergyConfirmBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Enter:
            if (!exchangeOff())
                showButtonImage(true);
            return true;
        case QEvent::Leave:
            showButtonImage(false);
            return true;
        case QEvent::MouseButtonPress:
            if (!exchangeOff())
                emit exchangeRequested();
            // Consumed even while the button is off, so that the press does not travel on to the
            // widgets beneath.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EnergyConfirmBar::showButtonImage(bool hovered)
{
    // Off wins over hovered.
    const QPixmap& image = exchangeOff() ? m_off : hovered ? m_hover : m_normal;
    EnergyExchangeLook::setScaledPixmap(m_button, image, m_button->width());
}
