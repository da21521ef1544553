/*
 * Shows one message and carries out its action. The constructor builds the widgets, `applyMessage`
 * fills them from the copied message, and `setupAction` picks the rewards and the button state. A
 * click on the button either claims the reward through the mailbox service or opens the link.
 * After a successful claim the copy is changed and `setupAction` runs again, so the button follows
 * the message and is not set by hand. Positions come from `relayout`, which has to run again
 * whenever the button or the rewards appear or vanish.
 */
#include "mailbox/views/MailboxDetailWidget.h"

#include "core/log/Log.h"
#include "mailbox/MailboxService.h"
#include "mailbox/views/MailboxActionButtonWidget.h"
#include "mailbox/views/MailboxContentTextWidget.h"
#include "mailbox/views/MailboxMetaWidget.h"
#include "mailbox/views/MailboxReport.h"
#include "mailbox/views/MailboxRewardWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr const char* kTag = "MailboxDetailWidget";
constexpr int kToastMs = 3000;
// Values compared with the message's `reward_status`. Only this one offers a claim.
constexpr int kClaimable = 2;
constexpr int kClaimed = 3;

namespace common = nexo::qz::common;
using ActionState = MailboxActionButtonWidget::ActionState;

// Design pixels of the pane.
constexpr double kHeader = 35;
constexpr double kTitleGap = 10;
constexpr double kDividerGap = 17;
constexpr double kButtonWidth = 470;
constexpr double kButtonHeight = 78;
constexpr double kRewardGap = 47;
constexpr int kMetaSpacing = 36;

/// Only web links leave the program; a message cannot make the desktop run a file or a handler.
bool isWebLink(const QUrl& url)
{
    // The scheme and the host must both pass: a local file path fails on its scheme, and a web
    // scheme with nothing behind it fails on the empty host.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QLabel* plainLabel(QWidget* parent, Qt::Alignment alignment, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setStyleSheet(StyleSheet::label(colour));
    return label;
}

}

MailboxDetailWidget::MailboxDetailWidget(MailboxService& mailbox,
                                         const common::SiteMsgInfo& message, QWidget* parent)
    : QWidget(parent)
    , m_mailbox(mailbox)
    , m_message(message)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // An invalid message gets the notice and nothing else. Title, body, rewards and action stay
    // null, so their accessors return null here and `relayout` has to leave at its `m_expired`
    // branch.
    if (message.status() == common::SITE_MSG_STATUS_INVALID) {
        m_expired = plainLabel(this, Qt::AlignCenter, Palette::kInkMuted);
        m_expired->setText(QStringLiteral("Oops~邮件已失效"));
        relayout();
        return;
    }
    m_title = plainLabel(this, Qt::AlignLeft | Qt::AlignVCenter, Palette::kMailboxHeading);
    m_validPeriod = plainLabel(this, Qt::AlignRight | Qt::AlignVCenter, Palette::kInk);
    m_divider = new QWidget(this);
    m_divider->setAttribute(Qt::WA_StyledBackground, true);
    m_divider->setStyleSheet(StyleSheet::fill(Palette::kMailboxDivider));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(StyleSheet::clearScrollArea());
    // Made without a parent because `setWidget` below takes ownership. The body and meta widgets
    // get theirs in `addBodyWidget`.
    m_bodyContent = new QWidget;
    m_bodyContent->setStyleSheet(StyleSheet::clear());
    m_bodyLayout = new QVBoxLayout(m_bodyContent);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_bodyContent);
    m_body = new MailboxContentTextWidget;
    m_meta = new MailboxMetaWidget;
    addBodyWidget(m_body, 0);
    addBodyWidget(m_meta, kMetaSpacing);
    m_rewards = new MailboxRewardWidget(this);
    m_rewards->hide();
    m_action = new MailboxActionButtonWidget(this);
    m_action->hide();
    // The state is read at the time of the click, so this one connection serves the button through
    // all its changes. Claimed has no branch and does nothing.
    connect(m_action, &MailboxActionButtonWidget::clicked, this, [this] {
        if (m_action->state == ActionState::Claim)
            onClaimRewardClicked();
        else if (m_action->state == ActionState::Goto)
            onJumpClicked();
    });
    applyMessage();
    // Needed although `setupAction` has just laid out: it did so before showing the button, when
    // the body still took the button's space.
    relayout();
}

// The spacer goes in above the widget, and the first widget gets none, so its `spacing` is
// ignored. The spacing is stored in design pixels for `relayout` to scale again at each size.
void MailboxDetailWidget::addBodyWidget(QWidget* widget, int spacing)
{
    if (m_bodyLayout->count() > 0) {
        auto* spacer = new QWidget(m_bodyContent);
        spacer->setStyleSheet(StyleSheet::clear());
        m_bodyLayout->addWidget(spacer);
        m_spacers.append({widget, spacer, spacing});
    }
    widget->setParent(m_bodyContent);
    m_bodyLayout->addWidget(widget);
    relayout();
}

void MailboxDetailWidget::applyMessage()
{
    // The full title is kept apart from the label, which holds only the shortened form. Widening
    // the pane must shorten from the full text, or the lost letters would not come back.
    m_titleText = QString::fromStdString(m_message.title());
    m_validPeriod->setText(QString::fromStdString(m_message.valid_period()));
    m_body->setText(QString::fromStdString(m_message.content()));
    m_meta->setSender(QString::fromStdString(m_message.sender_name()));
    // The timestamp counts seconds since the epoch and is shown as a day in the local time zone,
    // so the same message can carry different dates in different zones.
    m_meta->setDate(QDateTime::fromSecsSinceEpoch(m_message.timestamp())
                        .toLocalTime()
                        .toString(QStringLiteral("yyyy.MM.dd")));
    setupAction();
}

void MailboxDetailWidget::setupAction()
{
    // A message that is not a reward leaves the list empty, and the empty list is still passed on.
    // Without a reward or a link `action` stays unset and the button is hidden.
    QList<MailboxRewardWidget::RewardItem> items;
    std::optional<ActionState> action;
    if (m_message.site_msg_type() == common::SITE_MSG_TYPE_REWARD && m_message.has_reward()) {
        for (const common::RewardAttachItem& reward : m_message.reward().rewards())
            items.append({QString::fromStdString(reward.icon()),
                          QString::fromStdString(reward.valid_period()),
                          QString::fromStdString(reward.goods_name()),
                          QStringLiteral("x %1").arg(reward.amount())});
        // Any status other than `kClaimable`, an unfamiliar one included, is shown as claimed, so
        // no claim is offered by mistake.
        action = m_message.reward().reward_status() == kClaimable ? ActionState::Claim
                                                                  : ActionState::Claimed;
    } else if (m_message.site_msg_type() == common::SITE_MSG_TYPE_HYPER_NOTIFY
               && m_message.has_hyper_link()) {
        action = ActionState::Goto;
    }
    m_rewards->setRewards(items);
    relayout();
    if (!action) {
        m_action->hide();
        return;
    }
    // A new button already starts as a clickable Claim with the hand cursor, so only a different
    // state needs these settings. After a claim this is the step that swaps the picture and stops
    // the clicks.
    if (m_action->state != *action) {
        m_action->state = *action;
        m_action->clickable = *action != ActionState::Claimed;
        m_action->hovered = false;
        m_action->setCursor(*action == ActionState::Claimed ? Qt::ArrowCursor
                                                            : Qt::PointingHandCursor);
        m_action->refreshImage();
    }
    m_action->show();
    // Only a button that can be used is reported as exposed.
    if (*action == ActionState::Claimed)
        return;
    const bool claim = *action == ActionState::Claim;
    const QString url =
        claim ? QString() : QString::fromStdString(m_message.hyper_link().hyper_link_url());
    const char* element = claim ? "receive_btn" : "redirect_btn";
    if (mailboxreport::expose(this, claim ? ElementId::ReceiveBtn : ElementId::RedirectBtn,
                              mailboxreport::params(m_message.msg_id(), nullptr, &url)))
        writeLog(LogInfo, kTag, "expose %s, email_id=%lld", element,
                 static_cast<long long>(m_message.msg_id()));
    else
        writeLog(LogWarning, kTag, "expose button failed");
}

void MailboxDetailWidget::onClaimRewardClicked()
{
    const auto id = static_cast<long long>(m_message.msg_id());
    // Stays set from the first click until one of the two callbacks clears it, so a double click
    // sends one claim and answers the second click with a toast.
    if (m_claiming) {
        writeLog(LogInfo, kTag, "奖励领取中，忽略重复点击, msg_id=%lld", id);
        ToastWidget::show(this, QStringLiteral("奖励领取中，请稍等"), kToastMs);
        return;
    }
    m_claiming = true;
    writeLog(LogInfo, kTag, "开始领取奖励, msg_id=%lld", id);
    if (!mailboxreport::click(this, ElementId::ReceiveBtn, mailboxreport::params(id)))
        writeLog(LogWarning, kTag, "click receive_btn failed");
    // The pane may be deleted before the reply comes, for instance when another message is opened.
    // The callbacks therefore hold a guarded pointer and the id by value, not `this`.
    QPointer<MailboxDetailWidget> guard(this);
    m_mailbox.reportSiteMsgJump(
        m_message.msg_id(),
        [guard, id] {
            if (!guard)
                return;
            guard->m_claiming = false;
            writeLog(LogInfo, kTag, "奖励领取成功, msg_id=%lld", id);
            // Changing the status in the copy is what makes `setupAction` choose Claimed. No new
            // fetch is made.
            guard->m_message.mutable_reward()->set_reward_status(kClaimed);
            guard->setupAction();
            guard->relayout();
            ToastWidget::show(guard, QStringLiteral("奖励领取成功"), kToastMs);
        },
        [guard](int code, const QString& message) {
            if (!guard)
                return;
            // The status is left as it was, so the button still offers the claim and the user can
            // try again.
            guard->m_claiming = false;
            writeLog(LogWarning, kTag, "奖励领取失败, code=%d msg=%s", code,
                     qUtf8Printable(message));
            ToastWidget::show(guard, QStringLiteral("奖励领取失败，请稍后重试"), kToastMs);
        });
}

void MailboxDetailWidget::onJumpClicked()
{
    const auto id = static_cast<long long>(m_message.msg_id());
    if (!m_message.has_hyper_link()) {
        writeLog(LogWarning, kTag, "超链字段缺失, msg_id=%lld", id);
        return;
    }
    const QString text = QString::fromStdString(m_message.hyper_link().hyper_link_url());
    const QUrl url(text, QUrl::TolerantMode);
    writeLog(LogInfo, kTag, "打开超链, msg_id=%lld url=%s", id, qUtf8Printable(text));
    // Reported before the link is checked, so a click on a link that is then refused counts too.
    if (!mailboxreport::click(this, ElementId::RedirectBtn,
                              mailboxreport::params(id, nullptr, &text)))
        writeLog(LogWarning, kTag, "click redirect_btn failed");
    // The check comes first in the condition, so `openUrl` runs only for a web link. A refused
    // link and a failed opening give the user the same toast.
    if (!isWebLink(url) || !QDesktopServices::openUrl(url)) {
        writeLog(LogWarning, kTag, "打开 url 失败, url=%s", qUtf8Printable(text));
        ToastWidget::show(this, QStringLiteral("打开链接失败"), kToastMs);
    }
}

void MailboxDetailWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places the header and divider from the top and the button and rewards from the bottom; the
// scrolling body takes what is left between them.
void MailboxDetailWidget::relayout()
{
    const DesignScale::Scaler px(this);
    const int w = width();
    const int h = height();
    if (m_expired) {
        QFont font = FontManager::font(FontManager::Regular, px(16));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8 * px.factor());
        m_expired->setFont(font);
        m_expired->setGeometry(0, 0, w, h);
        return;
    }
    // `addBodyWidget` calls this from the constructor before the rewards and the button exist.
    if (!m_action || !m_rewards)
        return;
    for (const Spacer& spacer : std::as_const(m_spacers))
        spacer.spacer->setFixedHeight(px(spacer.spacing));

    const int header = px(kHeader);
    const QFont titleFont = FontManager::font(FontManager::Medium, px(24));
    const QFont periodFont = FontManager::font(FontManager::Regular, px(16));
    // A line is 1.3 times the font size, at least 1 and at most the header. At scale 1 that is
    // 20.8 for the period and 31.2 for the title before rounding, under the header's 35. Both
    // labels end at the header's lower edge.
    const int periodHeight = std::min(header, std::max(1, DesignScale::roundAway(px(16) * 1.3)));
    const int titleHeight = std::min(header, std::max(1, DesignScale::roundAway(px(24) * 1.3)));
    m_validPeriod->setFont(periodFont);
    const int periodWidth = QFontMetrics(periodFont).horizontalAdvance(m_validPeriod->text());
    m_validPeriod->setGeometry(std::max(0, w - periodWidth), header - periodHeight, periodWidth,
                               periodHeight);
    // The period keeps its full width and the title gets the rest: at scale 1, a pane of 500 with
    // a period of 120 leaves the title 500 - 10 - 120 = 370.
    const int titleWidth = std::max(0, w - px(kTitleGap) - periodWidth);
    m_title->setFont(titleFont);
    m_title->setGeometry(0, header - titleHeight, titleWidth, titleHeight);
    m_title->setText(QFontMetrics(titleFont).elidedText(m_titleText, Qt::ElideRight, titleWidth));

    // Never below one pixel, so the divider does not vanish at small scales.
    const int line = px(1) >= 2 ? px(1) : 1;
    m_divider->setGeometry(0, header + px(kDividerGap), w, line);
    const int bodyTop = header + px(kDividerGap) + line + px(kDividerGap);

    int buttonTop = h;
    // `isHidden` tells whether the button itself was hidden, so the answer is right even while the
    // pane is not on screen yet.
    if (!m_action->isHidden()) {
        buttonTop = std::max(bodyTop, h - px(kButtonHeight));
        m_action->setGeometry(std::max(0, (w - px(kButtonWidth)) / 2), buttonTop, px(kButtonWidth),
                              px(kButtonHeight));
    }
    int bodyEnd = m_action->isHidden() ? h : buttonTop - px(kDividerGap);
    if (!m_rewards->isHidden()) {
        // The width is set before the size hint is read, so a hint that depends on it fits the
        // pane.
        m_rewards->resize(w, m_rewards->height());
        const int rewardHeight = std::max(0, m_rewards->sizeHint().height());
        // At scale 1 with a height of 564 and rewards 100 high, the button starts at 564 - 78 =
        // 486, the rewards at 486 - 47 - 100 = 339, and the body runs from 70 to 339 - 17 = 322.
        // In a pane too low for this, `bodyTop` is the limit and the body shrinks to nothing.
        const int rewardTop = std::max(bodyTop, buttonTop - px(kRewardGap) - rewardHeight);
        m_rewards->setGeometry(0, rewardTop, w, rewardHeight);
        bodyEnd = std::max(bodyTop, rewardTop - px(kDividerGap));
    }
    m_scroll->setGeometry(0, bodyTop, w, std::max(0, bodyEnd - bodyTop));
}
