/*
 * Serves files from published folders under a scheme of the program's own. `publish` gives a
 * folder a random host and keeps the pair in `m_folders`; `fileFor` turns an address back into a
 * path, and `requestStarted` answers the engine with that file or with not found.
 */
#include "ui/web/engine/FolderSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace {

constexpr const char* kScheme = "lumiaro-folder";

}

void FolderSchemeHandler::registerScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled
                    | QWebEngineUrlScheme::FetchApiAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray FolderSchemeHandler::contentType(const QString& fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.name().toUtf8() + (type.inherits("text/plain") ? ";charset=utf-8" : "");
}

FolderSchemeHandler::FolderSchemeHandler(QWebEngineProfile* profile)
    : QWebEngineUrlSchemeHandler(profile)
{
    profile->installUrlSchemeHandler(kScheme, this);
}

QUrl FolderSchemeHandler::publish(const QString& folder, const QObject* owner)
{
    QUrl root;
    root.setScheme(kScheme);
    // The leading letter keeps the host from being read as a number.
    root.setHost('f' + QUuid::createUuid().toString(QUuid::Id128));
    // A folder that does not exist has an empty canonical path, which `fileFor` refuses.
    m_folders.insert(root.host(), QDir(folder).canonicalPath());
    connect(owner, &QObject::destroyed, this, [this, root] { m_folders.remove(root.host()); });
    return root;
}

QString FolderSchemeHandler::fileFor(const QUrl& url) const
{
    const QString folder = m_folders.value(url.host());
    const QFileInfo file(folder + url.path());
    const QString path = file.canonicalFilePath();
    // Links and ".." are resolved by now. The slash matters: for the folder "/srv/app",
    // "/srv/app2/x" would pass a bare prefix test.
    return !folder.isEmpty() && file.isFile() && path.startsWith(folder + '/') ? path : QString();
}

void FolderSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // The job owns the file, so it stays open while the reply is read.
    auto* file = new QFile(fileFor(job->requestUrl()), job);
    if (file->exists() && file->open(QIODevice::ReadOnly))
        job->reply(contentType(file->fileName()), file);
    else
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}
