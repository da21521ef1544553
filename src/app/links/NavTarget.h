#pragma once

#include <QString>

namespace lumiaro {

/// What the link router does in the program. One instance per router; GUI thread.
class NavTarget {
public:
    virtual ~NavTarget() = default;

    /// Brings the main window to the front (or the login flow back) for `source`.
    virtual void activateMainWindow(int source) = 0;
    /// A 3000 ms toast on whatever page is current.
    virtual void showToast(const QString& text) = 0;
    virtual bool hasChatPage() const = 0;
    /// Whether a user is signed in, once the window has been brought forward.
    virtual bool isSignedIn() const = 0;
    /// The signed-in user's current character; empty when nobody is signed in.
    virtual QString currentAgentId() const = 0;
    /// False with `reason` set when the chat cannot change to `agentId`.
    virtual bool switchToAgent(const QString& agentId, QString* reason) = 0;
    virtual bool activateChatPage() = 0;
    /// False when this program has no room scene yet.
    virtual bool openRoomScene() = 0;
    /// Opens the room scene's mailbox on the next turn; false when no room scene is retained.
    virtual bool openMailboxOfRoomScene() = 0;
    virtual void openBotSelection() = 0;
    /// The purchases notice ("membership" and "coin").
    virtual void showPurchasesNotice() = 0;
    /// False when there is no window to lay the energy exchange over.
    virtual bool showEnergyExchange(int scene, int from) = 0;
    /// False when this program has no settings dialog yet.
    virtual bool openSettings(int tab) = 0;
    virtual void openFeedback() = 0;
};

}
