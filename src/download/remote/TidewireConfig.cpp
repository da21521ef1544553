/*
 * Keeps a copy of the TidewireService's data that can be read from other threads. initialize
 * creates the service, connects its signals and fills the copy; afterwards the signals keep it
 * current. The mutex guards the copy alone, while the service itself is used on the application
 * thread, to which requests are queued. The free functions at the end read single entries through
 * find.
 */
#include "download/remote/TidewireConfig.h"

#include "core/log/Log.h"
#include "download/remote/DeliverySettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

/// Values list addresses, whose queries may hold tokens.
QByteArray loggableValue(const dispra::DataItem& item)
{
    // Matches from the question mark to the next quote or space, so the JSON around an address
    // survives: {"u":"a?t=1"} is logged as {"u":"a"}.
    static const QRegularExpression query(R"(\?[^"\s]+)");
    return QString::fromStdString(item.value).remove(query).toUtf8();
}

}

TidewireConfig& TidewireConfig::instance()
{
    static TidewireConfig config;
    return config;
}

void TidewireConfig::initialize(const std::string& deviceId, const std::string& appVersion)
{
    // Tests the service, not a flag, so a call that failed for incomplete settings can be
    // repeated.
    if (m_service)
        return;
    const QString folder = deliveryFolder("tidewire");
    const dispra::ClientConfig client = deliveryClientConfig(deviceId, appVersion);
    if (!client.isComplete()) {
        writeLog(LogError, kDispraTag, "tidewire TWService_Init failed");
        writeLog(LogError, kDispraTag, "%s", missingDeliverySettings().c_str());
        return;
    }
    m_service = new dispra::TidewireService(client, folder, deliveryLogSink("tidewire"), qApp);
    writeLog(LogInfo, kDispraTag, "tidewire local data init complete: error=%d", 0);
    // Connected before the cache is filled, so that no change signalled after the snapshot goes
    // unheard.
    listen();
    writeLog(LogInfo, kDispraTag,
             "tidewire initialized: appVersion=%s tamsel=%s osVersion=%s cfgDir=%s",
             appVersion.c_str(), deviceId.c_str(), qUtf8Printable(osVersionText()),
             qUtf8Printable(folder));
    warmCache();
}

void TidewireConfig::resetForTests()
{
    // Deleting the service ends its connections and nulls the QPointer, which lets initialize work
    // again. It goes before the cache is cleared, so no handler can refill it.
    delete m_service.data();
    const std::lock_guard lock(m_cacheMutex);
    m_cache.clear();
}

std::optional<dispra::DataItem> TidewireConfig::find(const std::string& key) const
{
    const std::lock_guard lock(m_cacheMutex);
    const auto entry = m_cache.find(key);
    // Returns a copy, which stays valid after the lock is released and the entry is replaced or
    // erased.
    return entry == m_cache.end() ? std::nullopt : std::optional(entry->second);
}

void TidewireConfig::requestRemoteDataByKeys(const std::vector<std::string>& keys,
                                             const std::string& extra,
                                             std::function<void(int)> callback)
{
    QStringList names;
    for (const std::string& key : keys)
        names.append(QString::fromStdString(key));
    if (!callback)
        callback = [](int) {};

    const auto request = [=, this] {
        // Checked when the queued request runs, not when it was made, so an initialisation in
        // between still counts.
        if (!m_service) {
            writeLog(LogWarning, kDispraTag, "requestRemoteDataByKeys: tidewire not initialized");
            return callback(kNotRequested);
        }
        m_service->requestRemoteDataByKeys(
            names, QString::fromStdString(extra),
            [callback](dispra::ErrorCode error, std::chrono::seconds interval) {
                writeLog(LogInfo, kDispraTag, "tidewire request done: error=%d interval=%ds",
                         int(error), int(interval.count()));
                callback(int(error));
            });
    };
    // Queued even when the caller is already on the application thread. The callback therefore
    // never runs inside this call, and m_service is not touched from the caller's thread.
    QMetaObject::invokeMethod(qApp, request, Qt::QueuedConnection);
}

void TidewireConfig::listen()
{
    using Service = dispra::TidewireService;
    // The service is both sender and context, so the handlers run on its thread and end with it.
    QObject::connect(m_service, &Service::dataChanged, m_service,
                     [this](const std::string& key, const dispra::DataItem& item) {
                         const std::lock_guard lock(m_cacheMutex);
                         m_cache[key] = item;
                     });
    QObject::connect(m_service, &Service::dataRemoved, m_service, [this](const std::string& key) {
        const std::lock_guard lock(m_cacheMutex);
        m_cache.erase(key);
    });
    QObject::connect(m_service, &Service::allDataUpdated, m_service, [this] {
        writeLog(LogInfo, kDispraTag, "tidewire all data updated");
        dumpAll();
    });
}

void TidewireConfig::warmCache()
{
    // The data is copied first and the lock held just for the assignment, so logging does not keep
    // readers in find waiting.
    const dispra::DataMap data = m_service->allData();
    {
        const std::lock_guard lock(m_cacheMutex);
        m_cache = data;
    }
    for (const auto& [key, item] : data) {
        writeLog(LogInfo, kDispraTag, "tidewire warmed cache: key=%s value=%s", key.c_str(),
                 loggableValue(item).data());
    }
    writeLog(LogInfo, kDispraTag, "tidewire warmed cache from persisted storage: %d key(s)",
             int(data.size()));
}

void TidewireConfig::dumpAll() const
{
    // Reads the service rather than the cache, so the lock is not needed.
    const dispra::DataMap data = m_service->allData();
    writeLog(LogInfo, kDispraTag, "tidewire 全量配置 (%s), 共 %zu 项:", "all data updated",
             data.size());
    for (const auto& [key, item] : data) {
        writeLog(LogInfo, kDispraTag, "  %s = %s (type=%d, switch=%d)", key.c_str(),
                 loggableValue(item).data(), item.type, item.switchState);
    }
}

QJsonObject remoteConfigJson(const char* key)
{
    const auto item = TidewireConfig::instance().find(key);
    if (!item || !item->isOn())
        return {};
    // Text that does not parse gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(QByteArray::fromStdString(item->value)).object();
}

bool isSettingsDebugPageEnabled()
{
    const auto item = TidewireConfig::instance().find("show-settings-debug-page");
    // The switch alone decides; the entry's value is not looked at.
    return item && item->isOn();
}
