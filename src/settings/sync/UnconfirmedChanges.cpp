#include "settings/sync/UnconfirmedChanges.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"

#include <QDataStream>
#include <QIODevice>

namespace UnconfirmedChanges {
namespace {

/// The layout of a stored change: this version, the time, then the message.
constexpr quint8 kVersion = 1;

QvstStore& store()
{
    return QvstConfig::instance().userStore();
}

/// Empty while nobody is signed in.
QString keyOf(int top, int sub)
{
    if (UserConfig::userId().isEmpty())
        return {};
    return UserConfig::scopedKey(
        QStringLiteral("SettingsSync/unconfirmed/%1.%2").arg(top).arg(sub));
}

QByteArray encode(const Change& change)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_8);
    out << kVersion << change.changedAtMs << QByteArray::fromStdString(change.settingInfo);
    return bytes;
}

bool decode(const QByteArray& bytes, Change* change)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_8);
    quint8 version = 0;
    qint64 changedAtMs = 0;
    QByteArray message;
    in >> version >> changedAtMs >> message;
    if (in.status() != QDataStream::Ok || version != kVersion || message.isEmpty())
        return false;
    change->changedAtMs = changedAtMs;
    change->settingInfo = message.toStdString();
    return true;
}

}

bool keep(const Change& change)
{
    const QString key = keyOf(change.top, change.sub);
    return !key.isEmpty() && store().setBytes(key, encode(change));
}

void confirm(int top, int sub, qint64 changedAtMs)
{
    Change kept;
    if (find(top, sub, &kept) && kept.changedAtMs == changedAtMs)
        store().remove(keyOf(top, sub));
}

bool find(int top, int sub, Change* change)
{
    const QString key = keyOf(top, sub);
    if (key.isEmpty() || !store().isAvailable() || !store().contains(key))
        return false;
    change->top = top;
    change->sub = sub;
    if (decode(store().getBytes(key), change))
        return true;
    // What cannot be read back can never be sent.
    store().remove(key);
    return false;
}

std::vector<Change> all(const std::vector<std::pair<int, int>>& fields)
{
    std::vector<Change> changes;
    for (const auto& [top, sub] : fields) {
        Change change;
        if (find(top, sub, &change))
            changes.push_back(std::move(change));
    }
    return changes;
}

}
