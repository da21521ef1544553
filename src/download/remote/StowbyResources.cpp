/*
 * Connects the program to a StowbyHub: it gives the hub its settings, folders, log and a download
 * function, then passes requests on and translates the answers. initialize must come first;
 * without a hub, requests answer with failure inside the call. loadLatestWithId serves a local
 * copy when it is new enough and otherwise goes through download. The publisher's notes pass
 * through parseFileExtra on each of these routes, so callers receive an object, possibly empty,
 * rather than text.
 */
#include "download/remote/StowbyResources.h"

#include "core/log/Log.h"
#include "download/VyrDownloadManager.h"
#include "download/remote/DeliverySettings.h"
#include "sdk/dispra/StowbyHub.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

constexpr char kErrorDomain[] = "Stowby";

// Adapts the download manager to the function type the hub expects: percent becomes a fraction, so
// 37 turns into 0.37, and a failed download is reported as an empty path.
void downloadPackage(const QUrl& url, const QString& folder, dispra::StowbyHub::Progress progress,
                     std::function<void(const QString&)> done)
{
    VyrDownloadManager::instance().submit(
        url, folder, [progress](const VyrDownloadProgress& now) { progress(now.percent / 100.0F); },
        [done](const VyrDownloadResult& result) { done(result.ok() ? result.path : QString()); });
}

}

StowbyResources::~StowbyResources()
{
    // The hub is also a child of the application object. If that went first, the QPointer is
    // already null and deleting null does nothing.
    delete m_hub.data();
}

StowbyResources& StowbyResources::operator=(StowbyResources&& other) noexcept
{
    // Without this check, assigning an object to itself would delete the hub it is meant to keep.
    if (this != &other) {
        delete m_hub.data();
        // The other object is left without a hub and uninitialised, so its destructor deletes
        // nothing and it could be initialised afresh.
        m_hub = std::exchange(other.m_hub, nullptr);
        m_initialized = std::exchange(other.m_initialized, false);
    }
    return *this;
}

void StowbyResources::initialize(const std::string& deviceId, const std::string& appVersion)
{
    // The flag is set before the settings are examined, so a call with incomplete settings uses up
    // the one attempt as well.
    if (std::exchange(m_initialized, true))
        return;
    const dispra::StowbyHub::Params params{
        .client = deliveryClientConfig(deviceId, appVersion),
        .publicKey = publisherKey(),
        .resourceFolder = deliveryFolder("resource"),
        .configFolder = deliveryFolder("qvst"),
        .download = downloadPackage,
        .log = deliveryLogSink("sdk"),
    };
    // Incomplete settings leave m_hub null, which is what the request methods test for.
    if (params.client.isComplete())
        m_hub = new dispra::StowbyHub(params, qApp);
    else
        writeLog(LogError, kDispraTag, "%s", missingDeliverySettings().c_str());
    writeLog(LogInfo, kDispraTag,
             "initialized: appVersion=%s tamsel=%s osVersion=%s instance=%p resDir=%s cfgDir=%s "
             "presetDir=%s",
             appVersion.c_str(), deviceId.c_str(), qUtf8Printable(osVersionText()),
             static_cast<void*>(m_hub.data()), qUtf8Printable(params.resourceFolder),
             qUtf8Printable(params.configFolder),
             qUtf8Printable(QCoreApplication::applicationDirPath()));
}

void StowbyResources::fetchResConfigWithId(const QString& resourceId, ConfigResult onResult)
{
    // An empty function is replaced by one that ignores its arguments, so the paths below can call
    // it unchecked.
    if (!onResult)
        onResult = [](auto&&...) {};
    const QByteArray id = resourceId.toUtf8();
    if (!m_hub) {
        writeLog(LogWarning, kDispraTag, "fetchResConfigWithId: stowby not initialized, resId=%s",
                 id.data());
        return onResult(false, 0, {});
    }

    writeLog(LogInfo, kDispraTag, "resource %s fetching realtime config", id.data());
    // The answer may come after this call has returned, so the lambda holds copies of the
    // identifier and of the result function.
    m_hub->fetchResConfig(resourceId, [=](const dispra::Error& error,
                                          const dispra::ResourceManifest& manifest) {
        if (error) {
            writeLog(LogWarning, kDispraTag,
                     "resource %s config fetch error: domain=%s code=%d message=%s", id.data(),
                     kErrorDomain, int(error.code), qUtf8Printable(error.message));
        }
        // Runs after an error too: the caller then gets ok=false together with whatever version
        // and notes the manifest holds.
        const QJsonObject fileExtra = parseFileExtra(manifest.fileExtra, resourceId);
        writeLog(LogInfo, kDispraTag, "resource %s config fetched ok=%s version=%d fileExtra=%s",
                 id.data(), error ? "false" : "true", manifest.version,
                 qUtf8Printable(manifest.fileExtra));
        onResult(!error, manifest.version, fileExtra);
    });
}

void StowbyResources::loadLatestWithId(const QString& resourceId, Progress onProgress,
                                       LoadResult onResult)
{
    if (!onResult)
        onResult = [](auto&&...) {};
    const QByteArray id = resourceId.toUtf8();
    if (!m_hub) {
        writeLog(LogWarning, kDispraTag, "loadLatestWithId: stowby not initialized, resId=%s",
                 id.data());
        return onResult(false, {}, {});
    }

    // Both lookups read what the hub already has. A missing entry becomes a default object, and an
    // empty local path then means that there is no local copy.
    const auto config = m_hub->latestConfig(resourceId).value_or(dispra::ResourceManifest());
    const auto local = m_hub->latestResource(resourceId).value_or(dispra::LocalResource());
    // Equal versions count as current: local 5 with config 5 is served from disk, local 5 with
    // config 6 is downloaded. On a hit the result runs before this method returns and onProgress
    // is not called.
    if (!local.path.isEmpty() && local.version >= config.version) {
        // The configuration's notes win over those stored with the resource, which are used when
        // it has none. After a download the preference is the other way round.
        const QString text = config.fileExtra.isEmpty() ? local.fileExtra : config.fileExtra;
        const QJsonObject fileExtra = parseFileExtra(text, resourceId);
        writeLog(LogInfo, kDispraTag,
                 "resource %s local cache hit (localVer=%d configVer=%d fileExtra=%s)", id.data(),
                 local.version, config.version, qUtf8Printable(text));
        return onResult(true, local.path, fileExtra);
    }

    writeLog(LogInfo, kDispraTag,
             "resource %s fetching latest (localVer=%d configVer=%d), downloading...", id.data(),
             local.version, config.version);
    download(resourceId, config.fileExtra, std::move(onProgress), std::move(onResult));
}

void StowbyResources::download(const QString& resourceId, const QString& fallbackFileExtra,
                               Progress onProgress, LoadResult onResult)
{
    const QByteArray id = resourceId.toUtf8();
    const auto progress = [id, onProgress](float fraction) {
        writeLog(LogInfo, kDispraTag, "resource %s downloading... %.1f%%", id.data(),
                 fraction * 100.0);
        if (onProgress)
            onProgress(fraction);
    };
    const auto done = [=](const dispra::Error& error, const dispra::LocalResource& resource) {
        if (error) {
            writeLog(LogWarning, kDispraTag,
                     "resource %s fetch error: domain=%s code=%d message=%s", id.data(),
                     kErrorDomain, int(error.code), qUtf8Printable(error.message));
        }
        // The path alone decides success. An error that comes with a path is logged, yet the
        // resource is still handed out.
        const bool ok = !resource.path.isEmpty();
        const QString text =
            !ok ? QString()
                : (resource.fileExtra.isEmpty() ? fallbackFileExtra : resource.fileExtra);
        const QJsonObject fileExtra = parseFileExtra(text, resourceId);
        if (ok) {
            writeLog(LogInfo, kDispraTag, "resource %s fetched (fileExtra=%s)", id.data(),
                     qUtf8Printable(text));
        } else {
            writeLog(LogWarning, kDispraTag, "resource %s fetch failed", id.data());
        }
        onResult(ok, resource.path, fileExtra);
    };
    m_hub->loadLatest(resourceId, progress, done);
}

QJsonObject parseFileExtra(const QString& text, const QString& resourceId)
{
    // No text is a normal case, a version without notes, and so is not logged as a parse failure.
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        writeLog(LogWarning, kDispraTag, "resource %s fileExtra JSON parse failed: %s (raw=%s)",
                 qUtf8Printable(resourceId), qUtf8Printable(error.errorString()),
                 qUtf8Printable(text));
    } else if (!document.isObject()) {
        writeLog(LogWarning, kDispraTag, "resource %s fileExtra is not a JSON object (raw=%s)",
                 qUtf8Printable(resourceId), qUtf8Printable(text));
    }
    // Needs no early return above: after a parse error the document is null, and object() is empty
    // both for that and for an array such as [1].
    return document.object();
}
