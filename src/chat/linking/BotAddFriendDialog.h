#pragma once

#include "ui/dialogs/DialogShell.h"
#include "ui/dialogs/OverlayDialog.h"

class AgentInfoManager;
class BotAccountCard;
class BotIdentityCard;
class BotQrCodeCard;
class BotStepHeader;
class QLabel;

/// How to reach the character from the messenger on the phone: add it as a friend by its QR
/// code, and, for a user who signed in with the second messenger, link the identity with a code
/// so that both ends share the character's memory.
class BotAddFriendDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// The QR code and the events name the character from `agents`, which outlive the dialog.
    BotAddFriendDialog(QWidget* parent, const QString& botName, AgentInfoManager& agents);

    /// The one open over `parent`, shown and raised, or a new one.
    static BotAddFriendDialog* open(QWidget* parent, const QString& botName,
                                    AgentInfoManager& agents);

    /// "添加%1为好友" with the name, or "角色" without one.
    static QString addFriendStepTitle(const QString& botName);

    void loadQrCodeImage();

    bool usesIdentityLinking() const { return m_identityLinking; }
    QWidget* panel() const { return m_shell.panel(); }
    BotStepHeader* stepHeader(int step) const { return step == 1 ? m_header1 : m_header2; }
    BotAccountCard* accountCard() const { return m_accountCard; }
    BotIdentityCard* identityCard() const { return m_identityCard; }
    BotQrCodeCard* qrCard() const { return m_qrCard; }
    /// The column that holds `card`: 1 or 2, 0 for none.
    int columnOf(const QWidget* card) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayoutPanel();

    QString m_botName;
    AgentInfoManager& m_agents;
    bool m_identityLinking;
    DialogShell m_shell;
    QWidget* m_divider;
    QWidget* m_content;
    QWidget* m_column1;
    QWidget* m_column2;
    BotStepHeader* m_header1 = nullptr;
    BotStepHeader* m_header2 = nullptr;
    BotAccountCard* m_accountCard = nullptr;
    BotIdentityCard* m_identityCard = nullptr;
    BotQrCodeCard* m_qrCard = nullptr;
    QLabel* m_hint;
    double m_panelScale = 1.0;
    int m_panelRadius = 16;
};
