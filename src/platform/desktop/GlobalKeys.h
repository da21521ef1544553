#pragma once

#include <QObject>

#include <memory>

namespace platform {

/// Keys and pointer buttons of the whole desktop, seen whichever program has the focus.
///
/// Keys are named by the program's portable key codes (`KeyCode`) and modifier masks
/// (`KeyModifier`); the mapping to what the system calls them stays inside. A grabbed
/// combination is taken from every other program, whatever lock keys (Caps, Num) are on; a
/// watched key is only seen, and still reaches the window with the focus. GUI thread.
class GlobalKeys : public QObject {
    Q_OBJECT

public:
    /// Combined as a mask.
    enum KeyModifier { Alt = 1, Control = 2, Shift = 4, Super = 8 };
    /// The pointer's side buttons, as the program numbers them.
    enum SideButton { BackButton = 1, ForwardButton = 2 };

    explicit GlobalKeys(QObject* parent = nullptr);
    ~GlobalKeys() override;

    /// False without a window system to ask; then nothing here does anything.
    bool available() const;

    /// Takes `key` with `modifiers` for this program under `id`. False when the key has no
    /// counterpart on this keyboard or another program holds the combination.
    bool grab(int id, int modifiers, int key);
    void ungrab(int id);

    /// Every key of the desktop, as `keyDown` and `keyUp`. False when the system cannot.
    bool watchKeys(bool watch);
    /// The side buttons, as `sideButtonDown` and `sideButtonUp`. False when the system cannot.
    bool watchSideButtons(bool watch);
    bool watchingSideButtons() const;

signals:
    /// A grabbed combination went down; `repeat` when the key was already held.
    void grabbedKeyPressed(int id, bool repeat);
    /// The key of a grabbed combination came up, whatever modifiers were held by then. Repeats
    /// while the key is held never show here.
    void grabbedKeyReleased(int id, int key);
    /// While watching keys: a key went down with the modifiers held at that moment.
    void keyDown(int key, int modifiers);
    void keyUp(int key);
    void sideButtonDown(int button);
    void sideButtonUp(int button);

private:
    struct System;
    std::unique_ptr<System> m_system;
};

/// The portable key codes: letters and digits are their upper-case characters, the rest below.
namespace KeyCode {
inline constexpr int Backspace = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18,
                     Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36,
                     Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46,
                     Super = 91, Keypad0 = 96, Keypad9 = 105, F1 = 112, F24 = 135;
}

}
