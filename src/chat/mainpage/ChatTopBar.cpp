#include "chat/mainpage/ChatTopBar.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "chat/mainpage/common/PageSession.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "mailbox/RedDotService.h"
#include "sdk/pharox/Events.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/page/BaseWidget.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr auto kHomePosition = nexo::qz::common::RED_POS_HOME_MSG;
constexpr QColor kBadgeTextColour = Palette::kBadgeInk;
constexpr int kBadgeFontStyle = 2;

// The balance chips left of the window buttons, in design pixels, and their analytics.
constexpr int kBandTop = 13;
constexpr int kBandHeight = 62;
constexpr int kChipWidth = 173;
constexpr int kChipHeight = 40;
constexpr int kChipButtonsGap = 24;
constexpr int kChipGap = 30;
constexpr int kChipScene = 2;
constexpr int kChipFrom = 2;
constexpr int kWardrobeScene = 6;

}

ChatTopBar::ChatTopBar(QWidget* page, RedDotService* redDots, AgentInfoManager& agents,
                       CommerceService& commerce)
    : QObject(page)
    , m_page(page)
    , m_redDots(redDots)
    , m_agents(agents)
    , m_windowButtons(new WindowControlWidget(page))
    , m_backStrip(new WindowBackWidget(page))
    , m_homeButton(new QPushButton(page))
    , m_mailBadge(new QLabel(m_homeButton))
    , m_coinChip(new MembershipCoinChip(commerce, page, kChipScene, kChipFrom,
                                        int(PageId::BotChatPage), page))
    , m_tokenChip(new MembershipTokenChip(commerce, page, kChipScene, kChipFrom,
                                          int(PageId::BotChatPage), page))
{
    if (QWidget* window = page->window(); window && window != page)
        m_windowButtons->setMaximizedState(window->isMaximized());
    connect(m_windowButtons, &WindowControlWidget::minimizeRequested, this,
            &ChatTopBar::minimizeRequested);
    connect(m_windowButtons, &WindowControlWidget::maximizeRequested, this,
            &ChatTopBar::maximizeRequested);
    connect(m_windowButtons, &WindowControlWidget::closeRequested, this,
            &ChatTopBar::closeRequested);

    m_backStrip->hide();

    const DesignScale::Scaler px(page);
    m_homeButton->setObjectName("homeBtn");
    m_homeButton->setCursor(Qt::PointingHandCursor);
    m_homeButton->setFlat(true);
    m_homeButton->setFixedSize(px(design::kHomeButtonWidth), px(design::kHomeButtonHeight));
    m_mailBadge->setObjectName("homeMailTag");
    m_mailBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mailBadge->setAlignment(Qt::AlignCenter);
    refreshHomeButton();
    connect(m_homeButton, &QPushButton::clicked, this, &ChatTopBar::onHomeButtonClicked);
    raise();
}

void ChatTopBar::layout()
{
    if (!m_page)
        return;
    const ChatPageGeometry geometry = chatPageGeometry(m_page->size(), DesignScale::scale(m_page));
    m_windowButtons->setGeometry(geometry.windowButtons);
    m_windowButtons->raise();
    m_backStrip->move(geometry.backStrip);
    m_backStrip->raise();
    m_homeButton->setFixedSize(geometry.homeButton.size());
    m_homeButton->move(geometry.homeButton.topLeft());
    m_mailBadge->move(geometry.mailBadge.topLeft());
    if (!BaseWidget::isHostInSizeMove(m_page))
        refreshHomeButton();
    m_homeButton->raise();
    layoutChips(geometry.windowButtons);
}

void ChatTopBar::layoutChips(const QRect& windowButtons)
{
    const DesignScale::Scaler px(m_page.data());
    const int height = px(kChipHeight);
    const int top = px(kBandTop) + (px(kBandHeight) - height) / 2;
    const int coinRight = windowButtons.left() - px(kChipButtonsGap);
    m_coinChip->setGeometry(coinRight - px(kChipWidth), top, px(kChipWidth), height);
    m_coinChip->updateScale();
    m_coinChip->raise();
    m_tokenChip->setGeometry(m_coinChip->x() - px(kChipGap) - px(kChipWidth), top, px(kChipWidth),
                             height);
    m_tokenChip->updateScale();
    m_tokenChip->raise();
}

void ChatTopBar::refreshHomeButton()
{
    const QSize size = m_homeButton->size();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const double ratio = m_homeButton->devicePixelRatioF();
    HiDpiIcon::ApplyAutoSized(m_homeButton, kHomeIcon, kHomeHoverIcon);
    if (m_homeButton->underMouse()) {
        m_homeButton->setIcon(
            HiDpiIcon::LoadPixmap(kHomeHoverIcon, size.width(), size.height(), ratio));
    }

    const DesignScale::Scaler px(m_page.data());
    const QSize badge(px(design::kMailBadgeWidth), px(design::kMailBadgeHeight));
    const int fontSize = px(design::kMailBadgeFontSize);
    const bool hasMail =
        m_redDots && m_redDots->hasState(kHomePosition) && m_redDots->hasRedDot(kHomePosition);
    m_mailBadge->setFixedSize(badge);
    m_mailBadge->move(size.width() - badge.width(), 0);
    m_mailBadge->setPixmap(renderMailBadge(badge.width(), badge.height(), fontSize, ratio));
    m_mailBadge->setVisible(hasMail);
    writeLog(LogDebug, kTag, "HomeBtn 角标: hasMail=%d btn=%dx%d tag=%dx%d dpr=%.2f",
             hasMail ? 1 : 0, size.width(), size.height(), badge.width(), badge.height(), ratio);
}

void ChatTopBar::raise()
{
    m_windowButtons->raise();
    m_tokenChip->raise();
    m_coinChip->raise();
    m_homeButton->raise();
}

void ChatTopBar::setMaximizedState(bool maximized)
{
    m_windowButtons->setMaximizedState(maximized);
}

void ChatTopBar::setChipsReportContext(bool inWardrobe)
{
    for (MembershipAssetChip* chip : {static_cast<MembershipAssetChip*>(m_coinChip),
                                      static_cast<MembershipAssetChip*>(m_tokenChip)}) {
        if (inWardrobe)
            chip->setReportContext(kWardrobeScene, kChipFrom, int(PageId::WardrobePage));
        else
            chip->restoreReportContext();
    }
}

void ChatTopBar::onHomeButtonClicked()
{
    writeLog(LogInfo, kTag, "home button clicked: 去大厅");
    const QString agentId = UserConfig::getCurrentAgentId();
    const QString name = agentId.isEmpty() ? QString() : m_agents.getDisplayName(agentId);
    reportClick(ElementId::HomeBtn, PageId::BotChatPage, chatPageSession(m_page),
                {{"bot_id", agentId.toStdString()}, {"bot_name", name.toStdString()}});
    if (m_redDots)
        m_redDots->markRead(kHomePosition);
    emit homeClicked();
}

QPixmap renderMailBadge(int width, int height, int fontPixelSize, double devicePixelRatio)
{
    QPixmap picture =
        HiDpiIcon::LoadPixmap(ChatTopBar::kMailBadgeIcon, width, height, devicePixelRatio);
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(FontManager::font(kBadgeFontStyle, fontPixelSize));
    painter.setPen(kBadgeTextColour);
    painter.drawText(QRect(QPoint(1, -1), QPoint(width, height - 2)), Qt::AlignCenter,
                     QString::fromUtf8(ChatTopBar::kMailBadgeText));
    return picture;
}

}
