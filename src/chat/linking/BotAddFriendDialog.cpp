/*
 * Builds a dialog with two steps side by side, or brings back the one already open. The kind of
 * the signed-in user's id, read once during construction, decides which cards exist: QR code and
 * identity card, or account card and QR code. The QR picture is looked up by the current agent id
 * and loaded with a callback, so the dialog does not wait for it. Sizes and positions in the panel
 * come from one scale factor, which relayoutPanel() derives from the dialog's size and hands on to
 * the headers and cards.
 */
#include "chat/linking/BotAddFriendDialog.h"

#include "account/AgentInfoManager.h"
#include "chat/linking/BotAccountCard.h"
#include "chat/linking/BotIdentityCard.h"
#include "chat/linking/BotQrCodeCard.h"
#include "chat/linking/BotStepHeader.h"
#include "chat/linking/LinkingStyle.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "sdk/pharox/Events.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/window/IHostWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr const char* kTag = "BotAddFriendDialog";
constexpr int kSecondMessenger = 1;
constexpr double kAspect = 4.0 / 3.0;

using DesignScale::roundAway;

}

// The name and the agents count only when a new dialog is built; one that is found open keeps
// those it was made with.
BotAddFriendDialog* BotAddFriendDialog::open(QWidget* parent, const QString& botName,
                                             AgentInfoManager& agents)
{
    // The one already open comes to the front with its window.
    if (auto* open = openOver<BotAddFriendDialog>(parent, OpenOverRule::Any)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dialog = new BotAddFriendDialog(parent, botName, agents);
    dialog->show();
    dialog->raise();
    return dialog;
}

QString BotAddFriendDialog::addFriendStepTitle(const QString& botName)
{
    return QStringLiteral("添加%1为好友").arg(botName.isEmpty() ? QStringLiteral("角色") : botName);
}

// Members are initialised in the order in which the class declares them: m_shell has to come
// before the widgets parented to its panel, and m_content before the columns and the hint.
BotAddFriendDialog::BotAddFriendDialog(QWidget* parent, const QString& botName,
                                       AgentInfoManager& agents)
    : OverlayDialog(parent)
    , m_botName(botName)
    , m_agents(agents)
    , m_identityLinking(UserSession::instance().userInfo().user_id_type() == kSecondMessenger)
    , m_shell(new QWidget(this),
              {.title = QStringLiteral("添加角色好友"),
               .titleColour = Palette::kInk,
               .panelShadow = {.colour = Palette::kLinkingDialogShadow},
               .closeIcon = QStringLiteral(":/Lumiaro/resources/titlebar_close.png")},
              [this] { dismiss(); })
    , m_divider(new QWidget(m_shell.panel()))
    , m_content(new QWidget(m_shell.panel()))
    , m_column1(new QWidget(m_content))
    , m_column2(new QWidget(m_content))
    , m_hint(new QLabel(
          QStringLiteral("添加角色YQ好友，随时随地用手机和她聊天，连接后电脑和YQ记忆共享"),
          m_content))
{
    m_shell.panel()->setObjectName(QStringLiteral("botAddFriendDialogPanel"));
    m_shell.panel()->setAttribute(Qt::WA_StyledBackground);
    m_divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setStyleSheet(StyleSheet::fill(Palette::kLinkingDivider));
    for (QWidget* box : {m_content, m_column1, m_column2})
        box->setStyleSheet(StyleSheet::clear());

    const QString friendTitle = addFriendStepTitle(botName);
    // Only one of m_identityCard and m_accountCard is created and the other stays null, so users
    // of the accessors must expect that. The QR card exists either way, but in a different column.
    if (m_identityLinking) {
        m_header1 = new BotStepHeader(QStringLiteral("Step1"), friendTitle, m_column1);
        m_qrCard = new BotQrCodeCard(m_column1);
        m_header2 = new BotStepHeader(QStringLiteral("Step2"),
                                      QStringLiteral("身份信息连接，以打通双端记忆"), m_column2);
        m_identityCard = new BotIdentityCard(m_agents, m_column2);
    } else {
        m_header1 = new BotStepHeader(QStringLiteral("Step1"), QStringLiteral("已连接"), m_column1);
        m_accountCard = new BotAccountCard(m_column1);
        m_header2 = new BotStepHeader(QStringLiteral("Step2"), friendTitle, m_column2);
        m_qrCard = new BotQrCodeCard(m_column2);
    }
    m_qrCard->qrPixmap = QPixmap();
    m_qrCard->updateState();
    loadQrCodeImage();
    m_hint->setAlignment(Qt::AlignCenter);
    // Has to come after both headers are created, because relayoutPanel() uses them without a null
    // check.
    relayoutPanel();
}

// A card that was not created is null and gives 0: the account card yields 0 with identity linking
// and 1 without it.
int BotAddFriendDialog::columnOf(const QWidget* card) const
{
    if (!card)
        return 0;
    if (card->parentWidget() == m_column1)
        return 1;
    return card->parentWidget() == m_column2 ? 2 : 0;
}

void BotAddFriendDialog::loadQrCodeImage()
{
    const QString agentId = UserConfig::getCurrentAgentId();
    const QString moduleKey = QStringLiteral("agent_qr_code");
    const QString url = m_agents.getAgentMaterialUrl(agentId, moduleKey, moduleKey);
    // Nothing is requested without an address, and the QR card keeps the pixmap it has, which
    // during construction is the null one.
    if (url.isEmpty()) {
        writeLog(LogError, kTag, "loadQrCodeImage: agentId=%s 的 materials[%s][%s] 为空",
                 qUtf8Printable(agentId), qUtf8Printable(moduleKey), qUtf8Printable(moduleKey));
        return;
    }
    // The dialog may be closed and deleted before the picture arrives, hence the guarded pointer
    // in the callback.
    QPointer<BotAddFriendDialog> guard(this);
    loadPixmap(ImageRequest::fromSource(url), this,
               [guard](const QPixmap& pixmap, const ImageResult&) {
                   if (!guard || !guard->m_qrCard)
                       return;
                   guard->m_qrCard->qrPixmap = pixmap;
                   guard->m_qrCard->updateState();
               });
}

void BotAddFriendDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayoutPanel();
}

// Hiding the dialog and showing it again reports a second exposure.
void BotAddFriendDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    const QString agentId = UserConfig::getCurrentAgentId();
    reportExpose(ElementId::AddFriendWindow, PageId::BotChatPage,
                 IHostWindow::pageSessionIn(this, int(PageId::BotChatPage)),
                 {{paramKeyName(ReportParamKey::BotId), agentId.toStdString()},
                  {paramKeyName(ReportParamKey::BotName), m_botName.toStdString()}});
}

void BotAddFriendDialog::relayoutPanel()
{
    int c = roundAway(0.5208333333333334 * width());
    int d = roundAway(0.6944444444444444 * height());
    // Testing d first avoids a division by zero in a dialog without height. The side that is too
    // long for 4:3 is cut back: at 1440 by 900, c is 750 and d is 625, a ratio of 1.2, so d
    // becomes 563.
    if (d > 0 && double(c) / d > kAspect)
        c = roundAway(d * kAspect);
    else
        d = roundAway(c / kAspect);
    // The limits win over the dialog's size, so the panel is never smaller than 720 by 540, even
    // in a smaller dialog, and f stays between 0.72 and 0.75.
    const int pw = std::clamp(c, 720, 750);
    const int ph = std::clamp(d, 540, 563);
    const double f = pw / 1000.0;
    m_panelScale = f;
    const auto px = [f](double v) { return roundAway(v * f); };

    m_shell.placePanel({pw, ph});
    m_panelRadius = px(20);
    m_shell.panel()->setStyleSheet(
        StyleSheet::card(Palette::kCream, m_panelRadius, "QWidget#botAddFriendDialogPanel"));
    m_shell.panelShadow()->setBlurRadius(std::max(8, m_panelRadius));
    m_shell.panelShadow()->setOffset(px(2), px(2));
    m_divider->setFixedSize(pw, std::max(1, px(2)));
    m_divider->move(0, px(85));
    m_divider->lower();

    QLabel* title = m_shell.title();
    QFont titleFont = FontManager::font(FontManager::Bold, std::max(10, px(22)));
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 105);
    title->setFont(titleFont);
    title->adjustSize();
    title->move((pw - title->width()) / 2, px(33));
    title->raise();

    const int b = px(48);
    // The top is chosen so that the button's centre lies at px(47), whatever its side b comes to.
    m_shell.placeClose({pw - px(23) - b, px(47) - b / 2}, b, px(28));
    m_shell.closeButton()->raise();

    const int cw = px(410);
    // Rounded one by one, the two columns and their gap can come out a pixel wider than the
    // content: the second card's right border would be cut off.
    const int contentWidth = std::max(px(850), 2 * cw + px(30));
    // With a panel 750 wide, the columns take 308 each and the gap 23, together 639, while px(850)
    // gives only 638.
    m_content->setGeometry(px(72), px(124), contentWidth, px(596));
    // The height adds the same rounded parts that place the card below, so column and card end on
    // the same pixel. At f = 0.75 that is 323 + 83 = 406, where px(540) would give 405 and cut off
    // a row.
    m_column1->setGeometry(0, 0, cw, px(430) + px(110));
    m_column2->setGeometry(cw + px(30), 0, cw, px(430) + px(110));
    for (BotStepHeader* header : {m_header1, m_header2}) {
        header->setGeometry(0, 0, cw, px(88));
        header->setScale(f);
    }
    for (BotStepCard* card :
         {static_cast<BotStepCard*>(m_accountCard), static_cast<BotStepCard*>(m_identityCard),
          static_cast<BotStepCard*>(m_qrCard)}) {
        if (!card)
            continue;
        card->setGeometry(0, px(110), cw, px(430));
        card->setScale(f);
    }
    m_hint->setStyleSheet(LinkingStyle::dialogHint(std::max(10, px(16))));
    m_hint->setGeometry(0, px(564), px(850), px(28));
}
