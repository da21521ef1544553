#pragma once

#include "app/links/NavTarget.h"

#include <QPointer>

#include <functional>

class AppLaunchReporter;

namespace lumiaro {

class MainWindowManager;

/// The link router's routes over the host window and its navigator. Screens that this program
/// does not have yet answer false, and the router reports the link as not carried out. GUI
/// thread.
class HostNavTarget final : public NavTarget {
public:
    /// Brings the program to the front for a link from `source`; false when it could not.
    using Activate = std::function<bool(int source)>;

    /// `windows` is the navigator the routes run over; it outlives the target. `activate` is the
    /// application's own way to the front; without it, or when it fails, the target reports the
    /// hot launch to `launches`, when given, and raises the host window itself.
    explicit HostNavTarget(MainWindowManager& windows, Activate activate = {},
                           AppLaunchReporter* launches = nullptr);

    void activateMainWindow(int source) override;
    void showToast(const QString& text) override;
    bool hasChatPage() const override;
    bool isSignedIn() const override;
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
    Activate m_activate;
    QPointer<AppLaunchReporter> m_launches;
};

}
