#pragma once

#include "core/config/GameMicKey.h"
#include "core/config/HotkeyId.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>

namespace platform {
class GlobalKeys;
}

namespace lumiaro {

/// A key combination as the desktop's key grabs name it: a modifier mask (1 Alt, 2 Control,
/// 4 Shift, 8 the logo key) and a key code (`platform::KeyCode`).
struct NativeHotkey {
    bool ok = false;
    int modifiers = 0;
    int virtualKey = 0;
};

/// Only the first combination of the sequence counts; keys outside the table fail.
NativeHotkey toNativeHotkey(const QKeySequence& sequence);

/// A hint naming the configured key of `id`: `fallback` without one, else `hint` with the key's
/// text for "%1" (or for every "%@"), or the key's text alone when `hint` has neither.
QString formatHotkeyText(HotkeyId id, const QString& hint, const QString& fallback);

/// The program's keys of the whole desktop, which work while a game has the focus: the play
/// toggle, press-to-talk (press and release), the voice-call toggle and the voice-changer key,
/// and the open-mic keys of the running game (keyboard keys or the pointer's side buttons),
/// which are only watched and still reach the game. Started with the chat room, stopped when
/// the main connection closes. The program makes one and hands it down; a test makes its own.
/// GUI thread; every signal comes from the event loop.
class HotkeyManager : public QObject {
    Q_OBJECT

public:
    HotkeyManager();
    ~HotkeyManager() override;

    /// Takes the desktop's keys and registers the configured bindings; nothing when started.
    void Start();
    /// Gives every key back and forgets the watched keys; no release is signalled.
    void Stop();
    bool isStarted() const { return m_started; }

    /// Binds, rebinds or (empty sequence) unbinds one hotkey. False, keeping the old binding,
    /// when the key cannot be translated or another program holds it. Before `Start` it only
    /// stores the binding.
    bool SetBinding(HotkeyId id, const QKeySequence& sequence);
    /// While the settings capture a new key, the bound keys must reach them.
    void SuspendAll();
    void ResumeAll();

    /// Replaces the open-mic keys that are watched for `gameId`: at most four, each once.
    void WatchGameMicKeys(const QString& gameId, const QList<GameMicKey>& keys);
    void StopWatchingGameMicKeys();

    /// Empty for an unbound id and for ids outside 1 to 4.
    QKeySequence binding(HotkeyId id) const;
    bool isRegistered(HotkeyId id) const;
    bool isPressVoiceHeld() const { return m_pressVoiceHeld.load(); }
    /// The game whose open-mic keys are watched; empty when none.
    QString watchedGameId() const { return m_watchedGameId; }
    /// The number of open-mic keys watched now.
    int watchedCount() const { return m_watchedCount; }

signals:
    void playToggleHotkeyTriggered();
    void pressVoiceHotkeyPressed();
    void pressVoiceHotkeyReleased();
    void voiceCallHotkeyTriggered();
    void toggleVoiceChangeHotkeyTriggered();
    void gameMicKeyPressed(const QString& game_id);
    void gameMicKeyReleased(const QString& game_id);
    void bindingChanged(lumiaro::HotkeyId id, const QKeySequence& sequence);
    /// `Stop` gave the keys back; a key held down then is never seen going up.
    void stopped();

private:
    struct Binding {
        QKeySequence sequence;
        int modifiers = 0;
        int virtualKey = 0;
        bool registered = false;
        bool suspended = false;
    };
    struct Watch {
        int virtualKey = 0;
        int modifiers = 0;
        int mouseButton = 0;
        friend bool operator==(const Watch&, const Watch&) = default;
    };
    static constexpr int kBindingCount = 4;
    static constexpr int kMaxWatched = 4;

    Binding& bindingOf(HotkeyId id) { return m_bindings[std::size_t(int(id) - 1)]; }
    const Binding& bindingOf(HotkeyId id) const { return m_bindings[std::size_t(int(id) - 1)]; }
    bool registerKey(HotkeyId id, int modifiers, int virtualKey);
    void unregisterKey(HotkeyId id);
    void restoreBinding(HotkeyId id, const char* failureLog);
    void updateKeyWatch();
    void setKeyWatch(bool watch);
    void setSideButtonWatch(bool watch);

    void onHotkey(int id, bool repeat);
    void onKeyReleased(int virtualKey);
    void onKeyDown(int virtualKey, int modifiers);
    void onSideButton(int button, bool down);
    void pressWatched(int index);
    void releaseWatched(int index);
    void releaseAllWatched(const QString& gameId);
    void post(void (HotkeyManager::*signal)());
    void postGame(void (HotkeyManager::*signal)(const QString&), const QString& gameId);

    QPointer<platform::GlobalKeys> m_keys;
    bool m_keyboardWatched = false;
    std::array<Binding, kBindingCount> m_bindings;
    int m_pressVoiceKey = 0;
    std::atomic<bool> m_pressVoiceHeld = false;
    std::array<Watch, kMaxWatched> m_watched{};
    int m_watchedCount = 0;
    std::atomic<int> m_heldMask = 0;
    QString m_watchedGameId;
    bool m_started = false;
};

}
