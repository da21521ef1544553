#pragma once

#include "app/links/NavTarget.h"

namespace lumiaro {

class MainWindowManager;

/// The link router's routes over the host window and its navigator. Screens that this program
/// does not have yet answer false, and the router reports the link as not carried out. GUI
/// thread.
class HostNavTarget final : public NavTarget {
public:
    /// `windows` is the navigator the routes run over; it outlives the target.
    explicit HostNavTarget(MainWindowManager& windows);

    void activateMainWindow(int source) override;
    void showToast(const QString& text) override;
    bool hasChatPage() const override;
    QString currentAgentId() const override;
    bool switchToAgent(const QString& agentId, QString* reason) override;
    bool activateChatPage() override;
    bool openRoomScene() override;
    bool openMailboxOfRoomScene() override;
    void openBotSelection() override;
    void showPurchasesNotice() override;
    bool showEnergyExchange(int scene, int from) override;
    bool openSettings(int tab) override;
    void openFeedback() override;

private:
    MainWindowManager& m_windows;
};

}
