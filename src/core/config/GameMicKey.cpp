/*
 * Turns microphone key slots into text and back, for one slot and for a whole list joined into a
 * single string. The list functions work through the one-slot functions, so both share one text
 * form. Reading is lenient: text that cannot be understood becomes an empty slot instead of
 * failing the list, which keeps the other slots in their places. Display text is a separate form
 * that is not read back.
 */
#include "core/config/GameMicKey.h"

#include "core/log/Log.h"

namespace lumiaro {

namespace {

const QString MouseBackText = QStringLiteral("Mouse4");
const QString MouseForwardText = QStringLiteral("Mouse5");
/// Slots are joined by U+FF1F FULLWIDTH QUESTION MARK, which no key text contains.
const QString SlotSeparator = QStringLiteral("\uFF1F");

}

QKeySequence parseKeySequence(const QString& text)
{
    // Text that names no key still parses, into an unknown key: that is no sequence at all.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        if (sequence[i].key() == Qt::Key_unknown)
            return {};
    }
    return sequence;
}

// Empty text is a valid empty slot and sets `ok` to true; only non-empty text that gives no
// sequence clears it. Mouse names match in any case, so "mouse4" is read and later written back as
// "Mouse4".
GameMicKey GameMicKey::fromString(const QString& text, bool* ok)
{
    GameMicKey key;
    bool parsed = true;
    if (text.compare(MouseBackText, Qt::CaseInsensitive) == 0) {
        key.kind = Kind::MouseBack;
    } else if (text.compare(MouseForwardText, Qt::CaseInsensitive) == 0) {
        key.kind = Kind::MouseForward;
    } else if (!text.isEmpty()) {
        key.sequence = parseKeySequence(text);
        parsed = !key.sequence.isEmpty();
    }
    if (ok)
        *ok = parsed;
    return key;
}

QString GameMicKey::toString() const
{
    switch (kind) {
    case Kind::MouseBack:
        return MouseBackText;
    case Kind::MouseForward:
        return MouseForwardText;
    case Kind::Keyboard:
        break;
    }
    return sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::PortableText);
}

QString GameMicKey::toDisplayString() const
{
    switch (kind) {
    case Kind::MouseBack:
        return QStringLiteral("鼠标4");
    case Kind::MouseForward:
        return QStringLiteral("鼠标5");
    case Kind::Keyboard:
        break;
    }
    return sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::NativeText);
}

QList<GameMicKey> fromSyncedString(const std::string& text)
{
    QList<GameMicKey> keys;
    // Empty parts are kept because a slot is known by its position: "Mouse4", nothing and "Ctrl+A"
    // give three slots, the middle one empty. Empty text gives one empty slot, not an empty list.
    for (const QString& part :
         QString::fromStdString(text).split(SlotSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        bool ok = false;
        GameMicKey key = GameMicKey::fromString(part, &ok);
        if (!ok) {
            writeLog(LogWarning, "GameMicKey",
                     "fromSyncedString: 槽位文本非法，置空保留槽位 value=\"%s\"",
                     part.toLocal8Bit().constData());
        }
        keys.append(key);
    }
    return keys;
}

std::string toSyncedString(const QList<GameMicKey>& keys)
{
    // An empty slot adds an empty text, so the separators still count it. An empty list and a list
    // of one empty slot both give empty text.
    QStringList texts;
    for (const GameMicKey& key : keys)
        texts.append(key.toString());
    return texts.join(SlotSeparator).toStdString();
}

}
