#pragma once

#include <QList>
#include <QString>

class QvstStore;

namespace lumiaro {

struct ConfigDumpEntry {
    QString key;
    QString displayValue;
    QString copyValue;
};

/// One store; a section with a note shows the note in place of entries.
struct ConfigDumpSection {
    QString title;
    QString note;
    QList<ConfigDumpEntry> entries;
};

/// How a stored value is read and shown.
enum class DumpValueKind {
    Bool = 0,
    Int = 1,
    Time = 2,
    Double = 3,
    Text = 4,
    MaskedText = 5,
    Raw = 6
};

/// A readable copy of the configuration stores, for testers. Secrets are masked, also when
/// copied. Any thread: the stores lock themselves.
namespace ConfigDump {

DumpValueKind classifyGlobal(const QString& key);
/// `key` with its user-id prefix.
DumpValueKind classifyUser(const QString& key);
/// A token: its ends and its length when long, only its length when short.
QString maskText(const QString& text);
/// The text of a millisecond or second time stamp named "…Expiry" or "…expireMs".
QString timeText(const QString& key, qint64 value);

/// The section of one store; `userScoped` drops each key's user-id prefix.
ConfigDumpSection dumpStore(const QString& title, const QvstStore& store, bool userScoped);
/// Both stores of the program, the global one first.
QList<ConfigDumpSection> dumpAll();
/// What "copy all" puts on the clipboard.
QString copyAllText(const QList<ConfigDumpSection>& sections, const QString& rootDir);

}

}
