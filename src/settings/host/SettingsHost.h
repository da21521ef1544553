#pragma once

#include "core/config/GameMicKey.h"
#include "core/config/HotkeyId.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class SettingsSyncService;

namespace lumiaro::game {
class GameListManager;
}
namespace lumiaro::vision {
class ScreenRecordPermissionManager;
}

namespace lumiaro::settings {

/// What the settings screens need of the hubs above them: the desktop hotkeys, the float window,
/// the chat page's play flow, the logout and the host's page sessions. The program makes one and
/// fills it once at start-up, and the navigator hands it to the settings dialog and its pages; a
/// test builds its own. Every hook that is not set answers as if the hub were absent. GUI thread.
class SettingsHost : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        /// The key in force for a hotkey; empty when unbound.
        std::function<QKeySequence(HotkeyId)> hotkeyBinding;
        /// Registers a key for a hotkey, an empty one unbinds; false keeps the old key.
        std::function<bool(HotkeyId, const QKeySequence&)> setHotkeyBinding;
        /// While a key is being captured the desktop's keys must reach the field.
        std::function<void()> suspendHotkeys;
        std::function<void()> resumeHotkeys;
        /// The game whose open-mic keys are watched now; empty when none.
        std::function<QString()> watchedMicKeyGame;
        std::function<void(const QString& gameId, const QList<GameMicKey>& keys)> watchMicKeys;
        /// Stores, uploads and applies the float window's visibility; unset without a float
        /// window.
        std::function<void(bool visible, const QString& reason)> applyFloatWindowVisible;
        /// The automatic play switch changed: start the play flow for a running game, or end a
        /// wait that the switch began.
        std::function<void(bool enabled)> autoGameModeChanged;
        /// The analytics session of a page of the host window.
        std::function<std::string(int pageId)> pageSessionId;
        /// Signs the user out and shows the login again.
        std::function<void()> logout;
        /// The user asked for an update check now; unset, the button checks nothing.
        std::function<void()> checkForUpdates;
        /// The known games, whose open-mic keys the settings list; it outlives the settings.
        /// Unset, the open-mic keys page lists no game.
        game::GameListManager* games = nullptr;
        /// Uploads what the pages change; it outlives the settings. Unset, a change stays on
        /// this machine.
        SettingsSyncService* sync = nullptr;
        /// The screen recording consent that the play page shows and changes; it outlives the
        /// settings. Unset, the page shows it refused and changes nothing.
        vision::ScreenRecordPermissionManager* screenRecord = nullptr;
    };

    explicit SettingsHost(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks& hooks() const { return m_hooks; }

    QKeySequence hotkeyBinding(HotkeyId id) const;
    bool setHotkeyBinding(HotkeyId id, const QKeySequence& sequence) const;
    void suspendHotkeys() const;
    void resumeHotkeys() const;
    QString watchedMicKeyGame() const;
    void watchMicKeys(const QString& gameId, const QList<GameMicKey>& keys) const;
    bool hasFloatWindow() const { return bool(m_hooks.applyFloatWindowVisible); }
    void applyFloatWindowVisible(bool visible, const QString& reason) const;
    void autoGameModeChanged(bool enabled) const;
    std::string settingPageSession() const;
    void logout() const;
    /// The uploads of the pages' changes; null when they stay on this machine.
    SettingsSyncService* sync() const { return m_hooks.sync; }

signals:
    /// The float window was shown or hidden, by whatever asked for it.
    void floatWindowVisibleChanged(bool visible);

private:
    Hooks m_hooks;
};

}
