#pragma once

#include "chat/linking/BotStepCard.h"

#include <QPixmap>

class AgentInfoManager;
class NyoPbRequest;
class QLabel;
class QPushButton;

/// Fetches the code that links the user's identity when sent in the messenger's chat with the
/// character, lets the user reveal and copy it, and shows when the accounts are linked already.
/// A failure offers a retry. The code is kept in memory only.
class BotIdentityCard : public BotStepCard {
    Q_OBJECT
public:
    enum class LinkState { NotLinked = 0, Linked = 1, Failed = 2 };

    /// Its events name the character from `agents`, which outlive the card.
    explicit BotIdentityCard(AgentInfoManager& agents, QWidget* parent = nullptr);

    void requestAccessCode();
    void setLinkState(LinkState state);
    void revealCode();
    void copyCode();

    bool isLoading() const { return m_loading; }
    LinkState linkState() const { return m_state; }
    QPushButton* getCodeButton() const { return m_getCode; }
    QPushButton* copyButton() const { return m_copy; }
    QWidget* codeStrip() const { return m_strip; }
    QLabel* codeLabel() const { return m_code; }
    QLabel* verifiedImage() const { return m_verified; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* statusOverlay() const { return m_overlay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onScaleChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStyles();
    void updateVisibility();
    void relayout();
    void report(bool click);

    AgentInfoManager& m_agents;
    bool m_loading = true;
    LinkState m_state = LinkState::NotLinked;
    bool m_revealed = false;
    bool m_exposureReported = false;
    QString m_accessCode;
    NyoPbRequest* m_request;
    QPixmap m_verifiedPixmap;
    QPushButton* m_getCode;
    QWidget* m_strip;
    QWidget* m_topLine;
    QWidget* m_bottomLine;
    QLabel* m_code;
    QPushButton* m_copy;
    QLabel* m_verified;
    QLabel* m_status;
    QLabel* m_overlay;
};
