#pragma once

#include "sdk/dispra/Client.h"

#include <QThreadPool>
#include <QTimer>

#include <map>
#include <optional>
#include <string>

namespace dispra {

struct DataItem {
    int type = 0;
    std::string value;
    int switchState = 0;

    bool isOn() const { return switchState == 1; }
};

using DataMap = std::map<std::string, DataItem>;

/// Keeps a copy of the remote configuration, on disk too, and refreshes it now and then.
class TidewireService : public QObject {
    Q_OBJECT

public:
    using RequestDone = std::function<void(ErrorCode, std::chrono::seconds interval)>;

    /// Reads what an earlier run left in `folder`; the first refresh is asked for at once and
    /// leaves when the config's `whenReady` lets it.
    TidewireService(ClientConfig config, const QString& folder, LogSink log,
                    QObject* parent = nullptr);

    DataMap allData() const;

    /// Refreshes only `keys`. The changes are signalled before `done` runs.
    void requestRemoteDataByKeys(const QStringList& keys, const QString& extra, RequestDone done);

signals:
    void dataChanged(const std::string& key, const dispra::DataItem& item);
    void dataRemoved(const std::string& key);
    void allDataUpdated();

private:
    void refreshAll();
    /// Without `keys`, asks for everything.
    void request(const std::optional<QStringList>& keys, const QString& extra, RequestDone done);
    void apply(const QJsonObject& items, const QStringList& keys);
    void persist();

    Client m_client;
    const QString m_file;
    const LogSink m_log;
    QJsonObject m_items;
    QTimer m_refreshTimer;
    QThreadPool m_disk;
};

}
