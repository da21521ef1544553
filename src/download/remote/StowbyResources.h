#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

namespace dispra {
class StowbyHub;
}

/// Versioned resources from the delivery server, the update package among them. Whatever it hands
/// out carries the publisher's signature. Use it on the application thread.
///
/// Each result function runs exactly once: inside the call when there is no hub or the resource is
/// already local, otherwise later. Any function may be empty. The program makes one and hands it
/// down; a test makes its own.
class StowbyResources {
public:
    using ConfigResult = std::function<void(bool ok, int version, const QJsonObject& fileExtra)>;
    using Progress = std::function<void(float fraction)>;
    using LoadResult =
        std::function<void(bool ok, const QString& path, const QJsonObject& fileExtra)>;

    StowbyResources() = default;
    /// Ends the hub with it.
    ~StowbyResources();
    StowbyResources(const StowbyResources&) = delete;
    /// Ends this one's hub and takes over the other's.
    StowbyResources& operator=(StowbyResources&& other) noexcept;

    /// Only the first call has an effect.
    void initialize(const std::string& deviceId, const std::string& appVersion);

    /// Asks the server which version of the resource is the newest.
    void fetchResConfigWithId(const QString& resourceId, ConfigResult onResult);

    /// Answers with the folder of the newest version known, downloading and unpacking it if need
    /// be.
    void loadLatestWithId(const QString& resourceId, Progress onProgress, LoadResult onResult);

private:
    void download(const QString& resourceId, const QString& fallbackFileExtra, Progress onProgress,
                  LoadResult onResult);

    bool m_initialized = false;
    QPointer<dispra::StowbyHub> m_hub;
};

/// The publisher's notes on a version; empty when `text` is not a JSON object.
QJsonObject parseFileExtra(const QString& text, const QString& resourceId);
