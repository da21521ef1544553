#pragma once

#include "proto/push_common.pb.h"

#include <QList>
#include <QWidget>

class MailboxActionButtonWidget;
class MailboxContentTextWidget;
class MailboxMetaWidget;
class MailboxRewardWidget;
class MailboxService;
class QLabel;
class QScrollArea;
class QVBoxLayout;

/// The right pane of the mailbox: one message with its body, sender and date, its rewards and
/// its action. It claims rewards itself and opens web links in the browser. It keeps its own
/// copy of the message, so a claimed reward stays claimed until the message is loaded again.
/// Its claims go through `mailbox`, which outlives it.
class MailboxDetailWidget : public QWidget {
    Q_OBJECT
public:
    MailboxDetailWidget(MailboxService& mailbox, const nexo::qz::common::SiteMsgInfo& message,
                        QWidget* parent = nullptr);

    void onClaimRewardClicked();
    void onJumpClicked();

    const nexo::qz::common::SiteMsgInfo& message() const { return m_message; }
    MailboxActionButtonWidget* actionButton() const { return m_action; }
    MailboxRewardWidget* rewards() const { return m_rewards; }
    MailboxContentTextWidget* body() const { return m_body; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* validPeriodLabel() const { return m_validPeriod; }
    QLabel* expiredLabel() const { return m_expired; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Spacer {
        QWidget* widget;
        QWidget* spacer;
        int spacing;
    };

    void addBodyWidget(QWidget* widget, int spacing);
    void applyMessage();
    void setupAction();
    void relayout();

    QList<Spacer> m_spacers;
    QString m_titleText;
    QLabel* m_title = nullptr;
    QLabel* m_validPeriod = nullptr;
    QWidget* m_divider = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bodyContent = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    MailboxContentTextWidget* m_body = nullptr;
    MailboxMetaWidget* m_meta = nullptr;
    MailboxRewardWidget* m_rewards = nullptr;
    MailboxActionButtonWidget* m_action = nullptr;
    bool m_claiming = false;
    MailboxService& m_mailbox;
    nexo::qz::common::SiteMsgInfo m_message;
    QLabel* m_expired = nullptr;
};
