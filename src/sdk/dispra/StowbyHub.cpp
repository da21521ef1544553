/*
 * Brings resources from the server's manifest to an unpacked folder on disk. A load fetches the
 * manifest, checks its signature, compares its version with the local one and, if it is newer,
 * downloads the package and installs it on a pool thread. The result returns to the hub's thread,
 * where finishLoad() answers everybody waiting for that id. Each version has a folder named by its
 * number, and a JSON record per id says which one is current.
 */
#include "sdk/dispra/StowbyHub.h"

#include "sdk/dispra/JsonFile.h"
#include "sdk/dispra/Package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace dispra {
namespace {

/// Partial data is of use only to the same package from the same address.
QString downloadFolderName(const ResourceManifest& manifest)
{
    constexpr qsizetype kDigits = 16;
    const QByteArray digest = QCryptographicHash::hash(manifest.sha256 + manifest.url.toEncoded(),
                                                       QCryptographicHash::Sha256);
    return "download-"_L1 + QString::fromLatin1(digest.toHex().left(kDigits));
}

void removeFoldersBeside(const QString& kept)
{
    // Takes the older versions and the download folders alike, since both lie next to the kept
    // folder.
    const QFileInfo keep(kept);
    for (const QFileInfo& entry : keep.dir().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != keep.fileName())
            QDir(entry.filePath()).removeRecursively();
    }
}

/// The record is written last: until then the previous version stays the local one.
Error installPackage(const ResourceManifest& manifest, const QString& archive,
                     const QString& folder, const QString& recordFile)
{
    const Error error = unpackPackage(archive, manifest.sha256, folder);
    // A refused package must go too, or the next attempt would find it and not download again.
    QFile::remove(archive);
    if (error)
        return error;
    if (!writeJsonFile(recordFile,
                       {{"version", manifest.version}, {"file_extra", manifest.fileExtra}}))
        return {ErrorCode::Disk, "cannot write "_L1 + recordFile};
    removeFoldersBeside(folder);
    return {};
}

}

StowbyHub::StowbyHub(Params params, QObject* parent)
    : QObject(parent)
    , m_params(std::move(params))
    , m_client(m_params.client)
{
}

void StowbyHub::fetchResConfig(const QString& id, ConfigDone done)
{
    m_client.call(u"resource"_s, {{"id", id}}, [=, this](const Error& error, const auto& answer) {
        if (error)
            return done(error, {});
        const auto manifest = ResourceManifest::fromJson(answer);
        // Checked before the manifest is stored or passed on, so latestConfig() and loadLatest()
        // see accepted manifests only.
        if (!manifest.isSignedBy(m_params.publicKey, id))
            return done({ErrorCode::BadSignature, u"not signed by the publisher"_s}, {});
        m_configs.insert(id, manifest);
        done({}, manifest);
    });
}

std::optional<ResourceManifest> StowbyHub::latestConfig(const QString& id) const
{
    return m_configs.contains(id) ? std::optional(m_configs[id]) : std::nullopt;
}

std::optional<LocalResource> StowbyHub::latestResource(const QString& id) const
{
    // Record and folder must both exist. A record without its folder counts as no local resource,
    // so loadLatest() fetches the package again.
    const QJsonObject record = readJsonFile(recordFileOf(id));
    const int version = record["version"].toInt();
    const QString path = QDir(folderOf(id)).filePath(QString::number(version));
    if (record.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return LocalResource{version, path, record["file_extra"].toString()};
}

void StowbyHub::loadLatest(const QString& id, Progress progress, LoadDone done)
{
    QList<Waiter>& waiters = m_loads[id];
    waiters.append({std::move(progress), std::move(done)});
    // The first waiter starts the work and later ones join it: three calls for one id during a
    // load lead to one fetch and three answers.
    if (waiters.size() > 1)
        return;

    fetchResConfig(id, [this, id](const Error& error, const ResourceManifest& manifest) {
        const auto local = latestResource(id);
        // With version 5 on disk, an offer of 5 or 4 ends the load with the local copy, and 6 is
        // downloaded.
        if (error || (local && local->version >= manifest.version))
            finishLoad(id, error);
        else
            download(id, manifest);
    });
}

QString StowbyHub::folderOf(const QString& id) const
{
    return QDir(m_params.resourceFolder).filePath(id);
}

QString StowbyHub::recordFileOf(const QString& id) const
{
    return QDir(m_params.configFolder).filePath(id + ".json"_L1);
}

void StowbyHub::download(const QString& id, const ResourceManifest& manifest)
{
    // The downloader does not know the hub's lifetime and may call back after its end; the guarded
    // pointer is null by then.
    const QPointer self(this);
    m_params.download(
        manifest.url, QDir(folderOf(id)).filePath(downloadFolderName(manifest)),
        [self, id](float fraction) {
            if (!self)
                return;
            // Walks a copy of the list, so a progress callback may call loadLatest() for the same
            // id.
            for (const Waiter& waiter : self->m_loads.value(id))
                waiter.progress(fraction);
        },
        [self, id, manifest](const QString& archive) {
            if (self && archive.isEmpty())
                self->finishLoad(id, {ErrorCode::Download, u"the package did not arrive"_s});
            else if (self)
                self->install(id, manifest, archive);
        });
}

void StowbyHub::install(const QString& id, const ResourceManifest& manifest, const QString& archive)
{
    m_params.log(LogLevel::Info, u"unpacking %1 version %2"_s.arg(id).arg(manifest.version));
    // Hashing and unpacking block, so they run off the hub's thread. m_disk is the last member and
    // is destroyed first; its destructor waits for running work, which can therefore still use
    // m_params.
    m_disk.start([=, this] {
        const QString folder = QDir(folderOf(id)).filePath(QString::number(manifest.version));
        const Error error = installPackage(manifest, archive, folder, recordFileOf(id));
        // Queues the end of the load to the hub's thread, because m_loads is not locked.
        QMetaObject::invokeMethod(this, [=, this] { finishLoad(id, error); });
    });
}

void StowbyHub::finishLoad(const QString& id, const Error& error)
{
    // After an error the waiters get an empty resource even if an older version is on disk;
    // latestResource() still finds that one.
    const LocalResource resource =
        error ? LocalResource() : latestResource(id).value_or(LocalResource());
    // The list is taken out before the callbacks run, so a loadLatest() made from one of them
    // starts a new load instead of joining the finished one.
    for (const Waiter& waiter : m_loads.take(id))
        waiter.done(error, resource);
}

}
