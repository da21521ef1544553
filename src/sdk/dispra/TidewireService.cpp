/*
 * Keeps a local copy of the remote configuration items, refreshes it on a timer and signals each
 * difference. The items start from the file of the last run, so allData() has values before the
 * first answer. Full refreshes and requests for certain keys share request(), which merges the
 * answer through apply(); changed items are then written back to the file on a pool thread. A full
 * refresh sets the timer for the next one, while a request by keys leaves it alone and hands the
 * interval to its caller.
 */
#include "sdk/dispra/TidewireService.h"

#include "sdk/dispra/JsonFile.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dispra {
namespace {

constexpr std::chrono::seconds kLongestInterval = 4h;
constexpr std::chrono::seconds kShortestInterval = 5min;

DataItem toItem(const QJsonValue& json)
{
    return {json["type"].toInt(), json["value"].toString().toStdString(), json["switch"].toInt()};
}

std::chrono::seconds intervalOf(const QJsonObject& answer)
{
    // An absent interval means four hours. An answer of 60 seconds is raised to 300, and one of
    // 86400 is lowered to 14400.
    const std::chrono::seconds asked(answer["interval"].toInteger(kLongestInterval.count()));
    return std::clamp(asked, kShortestInterval, kLongestInterval);
}

}

TidewireService::TidewireService(ClientConfig config, const QString& folder, LogSink log,
                                 QObject* parent)
    : QObject(parent)
    , m_client(std::move(config))
    , m_file(QDir(folder).filePath(u"items.json"_s))
    , m_log(std::move(log))
    , m_items(readJsonFile(m_file))
{
    // One thread makes the writes run in the order queued, so the newest state is the one that
    // stays in the file.
    m_disk.setMaxThreadCount(1);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TidewireService::refreshAll);
    // Fires from the event loop, after the constructor has returned, which gives the owner time to
    // connect to the signals.
    m_refreshTimer.start(0ms);
}

DataMap TidewireService::allData() const
{
    DataMap data;
    for (const QString& key : m_items.keys())
        data[key.toStdString()] = toItem(m_items[key]);
    return data;
}

void TidewireService::requestRemoteDataByKeys(const QStringList& keys, const QString& extra,
                                              RequestDone done)
{
    request(keys, extra, std::move(done));
}

void TidewireService::refreshAll()
{
    request(std::nullopt, {}, [this](ErrorCode error, std::chrono::seconds interval) {
        // The timer is single-shot, so it must be restarted after failures too; request() then
        // passes the shortest interval, for a retry in five minutes.
        m_refreshTimer.start(interval);
        if (error == ErrorCode::None)
            emit allDataUpdated();
    });
}

void TidewireService::request(const std::optional<QStringList>& keys, const QString& extra,
                              RequestDone done)
{
    QJsonObject arguments{{"extra", extra}};
    if (keys)
        arguments["keys"] = QJsonArray::fromStringList(*keys);

    m_client.call(u"config"_s, arguments, [=, this](Error error, const QJsonObject& answer) {
        if (!error && !answer["items"].isObject())
            error = {ErrorCode::BadAnswer, u"the answer has no items"_s};
        if (error) {
            m_log(LogLevel::Warning, "refresh failed: "_L1 + error.message);
            return done(error.code, kShortestInterval);
        }
        const QJsonObject items = answer["items"].toObject();
        // Without a key list, the known and the received keys are both visited. With a and b
        // stored and b and c received, a is removed, c is added and b is compared twice, the
        // second time without effect.
        apply(items, keys.value_or(m_items.keys() + items.keys()));
        done(ErrorCode::None, intervalOf(answer));
    });
}

/// A key that was asked for and is missing from `items` no longer exists.
void TidewireService::apply(const QJsonObject& items, const QStringList& keys)
{
    bool changed = false;
    for (const QString& key : keys) {
        const QJsonValue item = items.value(key);
        // A missing key reads as undefined on both sides, so asking for one that was never stored
        // changes nothing.
        if (item == m_items.value(key))
            continue;
        changed = true;
        if (item.isUndefined()) {
            m_items.remove(key);
            emit dataRemoved(key.toStdString());
        } else {
            // Stored before the signal, so a slot that calls allData() sees the new value.
            m_items.insert(key, item);
            emit dataChanged(key.toStdString(), toItem(item));
        }
    }
    if (changed)
        persist();
}

void TidewireService::persist()
{
    // The task works on its own copy of the items, so m_items can change meanwhile.
    m_disk.start([this, items = m_items] {
        if (!writeJsonFile(m_file, items))
            m_log(LogLevel::Error, "cannot write "_L1 + m_file);
    });
}

}
