/*
 * Lays out the pet's side panel and watches for presses outside it. The constructor starts
 * decoding the background on a worker thread and builds the switch card and the tip, while the
 * style container is handed in later through setStyleContainer. relayout recomputes every position
 * from the current scale and the parent's height. showEvent and hideEvent switch an
 * application-wide event filter on and off, and that filter is the source of outsideClicked.
 * Signals of the switch card and the style container are passed on unchanged.
 */
#include "pet/views/MainPetPanel.h"

#include "core/log/Log.h"
#include "pet/views/MainPetContainer.h"
#include "pet/views/PetPanelLayout.h"
#include "pet/views/PetSwitchCard.h"
#include "pet/views/RoundedCornerLabel.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QtConcurrentRun>

namespace lumiaro {

using namespace petpanel;

namespace {

constexpr char kBackground[] = ":/Lumiaro/resources/main_pet_bg.png";
constexpr char kTipIcon[] = ":/Lumiaro/resources/main_game_info_option.png";

}

MainPetPanel::MainPetPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainPetPanel"));
    const DesignScale::Scaler px(this);
    setFixedSize(px(kPanelWidth), parent ? parent->height() : 0);
    m_background = new botskin::RoundedCornerLabel(this);
    m_background->setLeftRadius(kBackgroundLeftRadius);
    m_background->setRightRadius(0);
    m_background->setObjectName(QStringLiteral("backgroundLabel"));
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The worker makes a QImage because a QPixmap belongs to the GUI thread. The lambda captures
    // nothing, so it does not depend on the panel staying alive.
    m_backgroundDecoding =
        QtConcurrent::run([] { return readImageFile(QString::fromLatin1(kBackground)); });
    // The panel is not visible yet, so this returns at once and leaves the decoding for the first
    // show.
    setupBackground();
    m_switchCard = new PetSwitchCard(this);
    connect(m_switchCard, &PetSwitchCard::toggled, this, &MainPetPanel::petSwitchToggled);
    placeSwitchCard();
    createTip();
    placeTip();
}

// Works in two phases. While the future is valid, a hidden panel leaves it alone and a visible one
// takes its result, waiting if the worker is still busy. After that the future is empty, and later
// calls just fit the kept pixmap to the panel's present size.
void MainPetPanel::setupBackground()
{
    if (m_backgroundDecoding.isValid()) {
        if (!isVisible())
            return;
        // Taken, not copied: a picture shared with the future would be copied whole to become a
        // pixmap.
        m_backgroundPicture = QPixmap::fromImage(m_backgroundDecoding.takeResult());
        m_backgroundDecoding = {};
    }
    const QPixmap& pixmap = m_backgroundPicture;
    if (pixmap.isNull()) {
        writeLog(LogWarning, "MainPetPanel", "背景图加载失败: %s", kBackground);
        m_background->clear();
        return;
    }
    m_background->setGeometry(rect());
    m_background->setPixmap(pixmap);
    // Keeps the picture beneath the panel's other children.
    m_background->lower();
}

void MainPetPanel::placeSwitchCard()
{
    const DesignScale::Scaler px(this);
    m_switchCard->move(px(kSwitchCardLeft), px(kSwitchCardTop));
    // The size comes before the scale, because PetSwitchCard::setScale places its parts from the
    // card's current width and height.
    m_switchCard->setFixedSize(px(kSwitchCardWidth), px(kSwitchCardHeight));
    m_switchCard->setScale(px.factor());
}

void MainPetPanel::createTip()
{
    m_tipContainer = new QWidget(this);
    m_tipContainer->setObjectName(QStringLiteral("tipContainer"));
    m_tipContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipIcon = new QLabel(m_tipContainer);
    m_tipIcon->setObjectName(QStringLiteral("tipIconLabel"));
    m_tipIcon->setScaledContents(true);
    m_tipIcon->setPixmap(
        uiutils::LegacyImageLoader::loadLocalCached(QString::fromLatin1(kTipIcon)));
    m_tipIcon->setStyleSheet(StyleSheet::frameless("QLabel"));
    m_tipText = new QLabel(QStringLiteral("滚动鼠标滚轮，可以调节桌宠大小"), m_tipContainer);
    m_tipText->setObjectName(QStringLiteral("tipTextLabel"));
    m_tipText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tipText->setStyleSheet(StyleSheet::framelessLabel(Palette::kWhite));
}

void MainPetPanel::placeTip()
{
    const DesignScale::Scaler px(this);
    // The container's geometry comes first, since the icon and the text are placed from its size.
    // At scale 1 the icon sits at y = (32 - 22) / 2 = 5, and the text starts at 22 + 4 = 26 and is
    // 274 wide.
    m_tipContainer->setGeometry(px(kTipLeft), px(kTipTop), px(kTipWidth), px(kTipHeight));
    const int icon = px(kTipIconSide);
    m_tipIcon->setGeometry(0, (m_tipContainer->height() - icon) / 2, icon, icon);
    m_tipText->setFont(FontManager::font(0, px(kTipTextPixels)));
    const int textLeft = px(kTipIconSide) + px(kTipIconGap);
    m_tipText->setGeometry(textLeft, 0, m_tipContainer->width() - textLeft,
                           m_tipContainer->height());
}

void MainPetPanel::relayout()
{
    const DesignScale::Scaler px(this);
    setFixedSize(px(kPanelWidth), parentWidget() ? parentWidget()->height() : 0);
    setupBackground();
    placeSwitchCard();
    if (m_container) {
        m_container->move(px(kContainerLeft), px(kContainerTop));
        // As with the switch card, the size must be set before setScale, which centres the buttons
        // in the container's width.
        m_container->setFixedSize(px(kContainerWidth), px(kContainerHeight));
        m_container->setScale(px.factor());
    }
    placeTip();
}

void MainPetPanel::setStyleContainer(MainPetContainer* container)
{
    // The container is not reparented here. relayout moves it in its parent's coordinates, so it
    // should be made as a child of this panel. Null is accepted and leaves the panel without a
    // style choice.
    m_container = container;
    if (container)
        connect(container, &MainPetContainer::styleSelected, this, &MainPetPanel::styleSelected);
    relayout();
}

void MainPetPanel::setPetSwitchChecked(bool checked)
{
    if (m_switchCard && m_switchCard->toggle())
        m_switchCard->toggle()->setCheckedSilently(checked);
}

void MainPetPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_backgroundDecoding.isValid())
        setupBackground();
    // The filter sees the events of all widgets in the program, so it is installed just while the
    // panel is shown. Installing it again on a repeated show does not double it.
    qApp->installEventFilter(this);
}

void MainPetPanel::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool MainPetPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        // One press reaches the window and then each widget that passes it on: report it once.
        const bool samePress = press->timestamp() == m_lastPressTime && global == m_lastPressAt;
        m_lastPressTime = press->timestamp();
        m_lastPressAt = global;
        // The test uses global coordinates, so a press on one of the panel's children counts as
        // inside, whichever object received it. The press is not consumed and still reaches its
        // target.
        if (!samePress && !QRect(mapToGlobal(QPoint()), size()).contains(global))
            emit outsideClicked(global);
    }
    return QWidget::eventFilter(watched, event);
}

}
