#pragma once

#include "sdk/dispra/Client.h"
#include "sdk/dispra/ResourceManifest.h"

#include <QHash>
#include <QThreadPool>

#include <optional>

namespace dispra {

/// A resource that has been verified and unpacked.
struct LocalResource {
    int version = 0;
    QString path;
    QString fileExtra;
};

/// Fetches versioned resources. Nothing that the publisher has not signed gets past it.
/// Every result callback runs exactly once, unless the hub is destroyed first.
class StowbyHub : public QObject {
public:
    using Progress = std::function<void(float fraction)>;
    using ConfigDone = std::function<void(const Error&, const ResourceManifest&)>;
    using LoadDone = std::function<void(const Error&, const LocalResource&)>;
    /// The host's downloader: brings `url` into `folder` and answers, later, with the file's path,
    /// which is empty after a failure.
    using Downloader = std::function<void(const QUrl& url, const QString& folder, Progress,
                                          std::function<void(const QString& path)>)>;

    struct Params {
        ClientConfig client;
        QByteArray publicKey; ///< The publisher's Ed25519 key, 32 bytes.
        QString resourceFolder;
        QString configFolder;
        Downloader download;
        LogSink log;
    };

    explicit StowbyHub(Params params, QObject* parent = nullptr);

    /// Asks the server for the newest version of a resource.
    void fetchResConfig(const QString& id, ConfigDone done);
    /// What the last successful `fetchResConfig` of this run learnt.
    std::optional<ResourceManifest> latestConfig(const QString& id) const;
    std::optional<LocalResource> latestResource(const QString& id) const;
    /// Makes the newest version local and removes the older ones. Loads of one id are merged.
    void loadLatest(const QString& id, Progress progress, LoadDone done);

private:
    struct Waiter {
        Progress progress;
        LoadDone done;
    };

    QString folderOf(const QString& id) const;
    QString recordFileOf(const QString& id) const;
    void download(const QString& id, const ResourceManifest& manifest);
    void install(const QString& id, const ResourceManifest& manifest, const QString& archive);
    void finishLoad(const QString& id, const Error& error);

    const Params m_params;
    Client m_client;
    QHash<QString, ResourceManifest> m_configs;
    QHash<QString, QList<Waiter>> m_loads;
    QThreadPool m_disk;
};

}
