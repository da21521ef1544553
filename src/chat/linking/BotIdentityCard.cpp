/*
 * Asks the server for an access code and the link state, and shows one of several views on the
 * same card. m_loading, m_state and m_revealed together select the view: updateVisibility() turns
 * them into visible widgets, and relayout() places what the state calls for. Code that changes one
 * of the three has to run both afterwards. The request starts in the constructor and again when
 * the user presses the overlay after a failure; the button then reveals a code that has already
 * been fetched, without another request.
 */
#include "chat/linking/BotIdentityCard.h"

#include "account/AgentInfoManager.h"
#include "chat/linking/LinkingStyle.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr const char* kTag = "BotIdentityCard";
constexpr const char* kNoCode = "------";
constexpr const char* kSendHint = "请在YQ对话框中发送连接口令";
constexpr const char* kLoadingText = "正在获取连接状态...";
constexpr const char* kFailedText = "获取连接状态失败，点击重试";
using DesignScale::roundAway;
using Reply = nexo::qz::e_connect_server::Reply;

}

BotIdentityCard::BotIdentityCard(AgentInfoManager& agents, QWidget* parent)
    : BotStepCard(parent)
    , m_agents(agents)
    , m_request(new NyoPbRequest(this))
    , m_verifiedPixmap(QStringLiteral(":/Lumiaro/resources/identity_verified_dialog.png"))
    , m_getCode(new QPushButton(QStringLiteral("点击获取连接口令"), this))
    , m_strip(new QWidget(this))
    , m_topLine(new QWidget(m_strip))
    , m_bottomLine(new QWidget(m_strip))
    , m_code(new QLabel(QString::fromLatin1(kNoCode), m_strip))
    , m_copy(new QPushButton(m_strip))
    , m_verified(new QLabel(this))
    , m_status(new QLabel(QString::fromUtf8(kSendHint), this))
    , m_overlay(new QLabel(QString::fromUtf8(kLoadingText), this))
{
    m_getCode->setCursor(Qt::PointingHandCursor);
    connect(m_getCode, &QPushButton::clicked, this, &BotIdentityCard::revealCode);
    m_strip->setObjectName(QStringLiteral("identityCodeStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    for (QWidget* line : {m_topLine, m_bottomLine}) {
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(LinkingStyle::identityLine());
    }
    // The code comes from the server: plain text only.
    m_code->setTextFormat(Qt::PlainText);
    m_code->setAlignment(Qt::AlignCenter);
    m_copy->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/identity_copy.png")));
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setStyleSheet(StyleSheet::frameless("QPushButton"));
    connect(m_copy, &QPushButton::clicked, this, &BotIdentityCard::copyCode);
    m_verified->setAlignment(Qt::AlignCenter);
    m_verified->setScaledContents(false);
    m_status->setAlignment(Qt::AlignCenter);
    m_overlay->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so presses on the overlay are picked up in eventFilter().
    m_overlay->installEventFilter(this);
    applyStyles();
    updateVisibility();
    requestAccessCode();
}

// Shows the loading overlay first and then sends the request. Every outcome clears m_loading
// before it sets the state, because setLinkState() refreshes the widgets and would otherwise still
// show the overlay as loading.
void BotIdentityCard::requestAccessCode()
{
    if (!m_request)
        return;
    m_loading = true;
    updateVisibility();
    relayout();
    // The reply may come after the card is gone, so both callbacks check this pointer before
    // touching anything.
    QPointer<BotIdentityCard> guard(this);
    m_request->getLinkAccessCode(
        [guard](const Reply& reply) {
            if (!guard)
                return;
            guard->m_loading = false;
            nexo::qz::e_proxy::GetLinkAccessCodeRsp answer;
            // A failed gateway fails the call as much as a failed method.
            if (reply.fun_ret() != 0 || reply.ret() != 0) {
                writeLog(LogWarning, kTag, "requestAccessCode: fun_ret=%d msg=%s",
                         reply.fun_ret() != 0 ? reply.fun_ret() : reply.ret(),
                         reply.err_msg().c_str());
                guard->setLinkState(LinkState::Failed);
            } else if (!answer.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kTag, "requestAccessCode: parse GetLinkAccessCodeRsp failed");
                guard->setLinkState(LinkState::Failed);
            } else {
                writeLog(LogInfo, kTag, "requestAccessCode: got code, build_linked=%d",
                         int(answer.build_linked()));
                // The code is stored before the state changes, so it is in place by the time the
                // button that reveals it becomes visible.
                guard->m_accessCode = QString::fromStdString(answer.link_access_code());
                guard->setLinkState(answer.build_linked() ? LinkState::Linked
                                                          : LinkState::NotLinked);
            }
            // Needed although setLinkState() does the same, because that returns early when the
            // state is unchanged. If a retry fails again, the state goes from Failed to Failed,
            // and only these calls replace the loading text with the retry text.
            guard->updateVisibility();
            guard->relayout();
        },
        [guard](int code, const QString& message) {
            if (!guard)
                return;
            writeLog(LogWarning, kTag, "requestAccessCode: network error [%d] %s", code,
                     qUtf8Printable(message));
            guard->m_loading = false;
            guard->setLinkState(LinkState::Failed);
            guard->updateVisibility();
            guard->relayout();
        });
}

// Entering NotLinked from another state hides the code again, so the button has to be pressed once
// more. A repeated NotLinked returns early and leaves a revealed code open.
void BotIdentityCard::setLinkState(LinkState state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == LinkState::NotLinked)
        m_revealed = false;
    // Failed gets the sending hint as well, but updateVisibility() hides the status line in that
    // state.
    m_status->setText(state == LinkState::Linked ? QStringLiteral("已连接")
                                                 : QString::fromUtf8(kSendHint));
    updateVisibility();
    relayout();
}

// Sends a click when the button is pressed and an exposure when it appears; both carry the current
// agent's id and display name.
void BotIdentityCard::report(bool click)
{
    const QString agentId = UserConfig::getCurrentAgentId();
    ReportParams params{
        {paramKeyName(ReportParamKey::BotId), agentId.toStdString()},
        {paramKeyName(ReportParamKey::BotName), m_agents.getDisplayName(agentId).toStdString()}};
    const std::string session = IHostWindow::pageSessionIn(this, int(PageId::BotChatPage));
    if (click)
        reportClick(ElementId::AddFriendPassword, PageId::BotChatPage, session, std::move(params));
    else
        reportExpose(ElementId::AddFriendPassword, PageId::BotChatPage, session, std::move(params));
}

// While loading or after a failure only the overlay shows. Otherwise the status line is visible,
// together with the badge when linked, the button when not linked, or the code strip once the code
// is revealed.
void BotIdentityCard::updateVisibility()
{
    const bool notLinked = !m_loading && m_state == LinkState::NotLinked;
    const bool buttonShown = notLinked && !m_revealed;
    // Has to be read before setVisible() changes it. isHidden() tells whether this button itself
    // was hidden, so the result does not depend on the card being on screen yet.
    const bool wasHidden = m_getCode->isHidden();
    m_getCode->setVisible(buttonShown);
    // One exposure is reported for each appearance of the button: repeated calls while it stays
    // visible add none, and hiding it clears the flag for the next time.
    if (buttonShown && wasHidden && !m_exposureReported) {
        m_exposureReported = true;
        report(false);
    } else if (!buttonShown) {
        m_exposureReported = false;
    }
    m_strip->setVisible(notLinked && m_revealed);
    m_verified->setVisible(!m_loading && m_state == LinkState::Linked);
    m_status->setVisible(!m_loading && m_state != LinkState::Failed);
    const bool overlay = m_loading || m_state == LinkState::Failed;
    m_overlay->setVisible(overlay);
    if (overlay)
        m_overlay->raise();
}

void BotIdentityCard::revealCode()
{
    report(true);
    m_revealed = true;
    // The text has to be set before relayout(), which measures the label to centre the code and
    // the copy button.
    m_code->setText(m_accessCode.isEmpty() ? QString::fromLatin1(kNoCode) : m_accessCode);
    updateVisibility();
    relayout();
}

void BotIdentityCard::copyCode()
{
    QGuiApplication::clipboard()->setText(m_accessCode.isEmpty() ? QString::fromLatin1(kNoCode)
                                                                 : m_accessCode);
    ToastWidget::show(this, QStringLiteral("已复制"), 3000);
}

bool BotIdentityCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_overlay && event->type() == QEvent::MouseButtonPress) {
        // A press during loading starts no second request, yet it is still consumed like the
        // others.
        if (!m_loading)
            requestAccessCode();
        return true;
    }
    return BotStepCard::eventFilter(watched, event);
}

// The styles come first because relayout() reads the copy button's width, which applyStyles()
// fixes.
void BotIdentityCard::onScaleChanged()
{
    applyStyles();
    relayout();
}

void BotIdentityCard::resizeEvent(QResizeEvent* event)
{
    BotStepCard::resizeEvent(event);
    relayout();
}

void BotIdentityCard::applyStyles()
{
    const double a = layoutScale();
    m_getCode->setFont(FontManager::font(FontManager::Medium, std::max(1, roundAway(19 * a))));
    m_getCode->setStyleSheet(LinkingStyle::identityCodeButton(std::max(1, roundAway(2 * a)),
                                                              std::max(2, roundAway(5.2 * a))));
    m_strip->setStyleSheet(LinkingStyle::identityCodeStrip());
    QFont codeFont = FontManager::font(FontManager::Medium, std::max(1, roundAway(21 * a)));
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.42 * a);
    m_code->setFont(codeFont);
    m_code->setStyleSheet(StyleSheet::label(Palette::kLinkingCodeText));
    const int copySide = std::max(1, roundAway(26 * a));
    m_copy->setFixedSize(copySide, copySide);
    m_copy->setIconSize(QSize(copySide, copySide));
}

void BotIdentityCard::relayout()
{
    const double a = layoutScale();
    const int w = width();
    const QString style = LinkingStyle::statusText(std::max(10, roundAway(18 * a)));
    m_status->setStyleSheet(style);
    m_overlay->setStyleSheet(style);
    // The text follows m_loading alone; when neither loading nor failed, it says failed but the
    // overlay is hidden.
    m_overlay->setText(QString::fromUtf8(m_loading ? kLoadingText : kFailedText));
    m_overlay->setCursor(m_loading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_overlay->setGeometry(rect());

    // Failed also takes this branch, where the badge is placed but stays invisible.
    if (m_state != LinkState::NotLinked) {
        const int vw = std::max(1, roundAway(165 * a));
        const int vh = std::max(1, roundAway(110 * a));
        m_verified->setGeometry((w - vw) / 2, std::max(1, roundAway(128 * a)), vw, vh);
        if (!m_verifiedPixmap.isNull()) {
            const double ratio = m_verified->devicePixelRatioF();
            // Scaled in device pixels so that it stays sharp: at scale 1 and a ratio of 2, the
            // badge is 330 by 220 pixels and is drawn at 165 by 110.
            QPixmap badge =
                m_verifiedPixmap.scaled(roundAway(vw * ratio), roundAway(vh * ratio),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            badge.setDevicePixelRatio(ratio);
            m_verified->setPixmap(badge);
        }
    } else if (m_revealed) {
        const int u = std::max(1, roundAway(352 * a));
        const int v = std::max(1, roundAway(53 * a));
        m_strip->setGeometry((w - u) / 2, std::max(1, roundAway(156 * a)), u, v);
        const int t = std::max(1, roundAway(2 * a));
        m_topLine->setGeometry(0, 0, u, t);
        m_bottomLine->setGeometry(0, v - t, u, t);
        const int gap = std::max(1, roundAway(4 * a));
        const int side = std::max(1, roundAway(8 * a));
        const int available = std::max(1, u - 2 * side);
        const int copy = m_copy->width();
        int size = std::max(10, roundAway(21 * a));
        QFont font = m_code->font();
        // Applies the current size to the label and returns the width it then needs, so the loop
        // below works with real measurements.
        const auto measure = [&] {
            font.setPixelSize(size);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.42 * a);
            m_code->setFont(font);
            m_code->adjustSize();
            return m_code->width();
        };
        int length = measure();
        // Shrinks the code one pixel at a time until it fits beside the copy button, but not below
        // 10. At scale 1 the strip is 352 wide, which leaves 336 between the margins and 306 for
        // the code after the gap of 4 and the button of 26.
        while (available < gap + length + copy && size >= 11) {
            --size;
            length = measure();
        }
        // Centres code, gap and button as one group. A code too wide even at the smallest size
        // starts at the margin and runs over on the right instead of being pushed out on the left.
        const int x = std::max(side, (u - length - gap - copy) / 2);
        m_code->move(x, (v - m_code->height()) / 2);
        m_copy->move(x + length + gap, (v - copy) / 2);
    } else {
        const int bw = std::max(1, roundAway(194 * a));
        const int bh = std::max(1, roundAway(46 * a));
        m_getCode->setGeometry((w - bw) / 2, std::max(1, roundAway(160 * a)), bw, bh);
    }
    // Comes after the style sheet is set above, since the size hint depends on its font size.
    m_status->setGeometry(0, linkStatusTextTop(w, height()), w, m_status->sizeHint().height());
}
