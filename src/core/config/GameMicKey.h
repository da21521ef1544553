#pragma once

#include <QKeySequence>
#include <QList>
#include <QMetaType>
#include <QString>

#include <string>

namespace lumiaro {

/// One slot of a game's open-mic keys: a key combination, a mouse side button, or nothing.
struct GameMicKey {
    enum class Kind { Keyboard = 0, MouseBack = 1, MouseForward = 2 };

    QKeySequence sequence;
    Kind kind = Kind::Keyboard;

    /// Reads what `toString` writes. Any other text gives an empty slot and clears `ok`.
    static GameMicKey fromString(const QString& text, bool* ok = nullptr);

    bool isEmpty() const { return kind == Kind::Keyboard && sequence.isEmpty(); }
    /// The portable form that is stored and synchronised.
    QString toString() const;
    /// The form shown to the user.
    QString toDisplayString() const;

    friend bool operator==(const GameMicKey&, const GameMicKey&) = default;
};

/// One slot for each part of the UTF-8 text; a part that does not parse is an empty slot.
QList<GameMicKey> fromSyncedString(const std::string& text);
std::string toSyncedString(const QList<GameMicKey>& keys);

/// Parses a key sequence in portable form; empty when the text names no key.
QKeySequence parseKeySequence(const QString& text);

}

Q_DECLARE_METATYPE(lumiaro::GameMicKey)
