/*
 * Turns text or a URL into an ImageRequest and derives the key of its finished picture. The two
 * factory functions settle the source as a web, resource or file address; canonicalSource then
 * reduces it to one spelling, and cacheKey joins that with the target in device pixels and hashes
 * the whole. File keys read the disk at the time of the call, so the same request can yield
 * another key later.
 */
#include "ui/imagekit/ImageRequest.h"

#include "ui/imagekit/ImageHashing.h"
#include "ui/imagekit/ImageSourcePath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

/// A drive-letter path reads as a URL of a one-letter scheme.
bool looksLikeLocalPath(const QString& text, const QUrl& url)
{
    return url.scheme().isEmpty() || url.scheme().size() == 1 || QDir::isAbsolutePath(text);
}

// Rounds to the nearest pixel, so 33 at 1.25 is 41.25 and gives 41; the floor of 1 keeps a tiny
// side, such as 1 at 0.4, from becoming 0.
int physicalSide(int side, double ratio)
{
    return std::max(1, static_cast<int>(std::round(side * ratio)));
}

QString canonicalRemote(QUrl url)
{
    // A fragment is never sent to the server, so addresses that differ only there share a key.
    // Path and query keep their case.
    url.setFragment(QString());
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    const bool defaultPort = (url.scheme() == "http" && url.port() == kHttpPort)
                             || (url.scheme() == "https" && url.port() == kHttpsPort);
    if (defaultPort)
        url.setPort(-1);
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

QString canonicalFile(const QString& path)
{
    const QFileInfo file(path);
    const bool exists = file.exists();
    // A missing file gets -1 for size and time, so its key changes once the file appears.
    const qint64 size = exists ? file.size() : -1;
    const qint64 modified = exists ? file.lastModified().toMSecsSinceEpoch() : -1;
    // One pass of substitution: a path may hold "%2" or "%3" of its own, which a chained arg()
    // would fill in.
    return QString("file:%1:%2:%3")
        .arg(QDir::fromNativeSeparators(file.absoluteFilePath()), QString::number(size),
             QString::number(modified));
}

}

ImageRequest ImageRequest::fromSource(const QString& source)
{
    const QString text = source.trimmed();
    ImageRequest request;
    if (text.startsWith(":/"))
        request.source = QUrl("qrc" + text);
    else if (const QUrl url(text, QUrl::TolerantMode); !looksLikeLocalPath(text, url))
        request.source = url;
    else if (!text.isEmpty())
        request.source = QUrl::fromLocalFile(text);
    return request;
}

ImageRequest ImageRequest::fromUrl(const QUrl& url)
{
    ImageRequest request;
    if (!url.scheme().isEmpty()) {
        request.source = url;
        return request;
    }
    const QString text = url.toString();
    request.source = text.startsWith(":/") ? QUrl("qrc" + text) : QUrl::fromLocalFile(text);
    return request;
}

bool ImageRequest::hasSource() const
{
    if (!source.isValid() || source.isEmpty())
        return false;
    return isWebAddress(source) || !localPathOf(source).isEmpty();
}

bool ImageRequest::isRemote() const
{
    return isWebAddress(source);
}

QSize ImageRequest::physicalSize() const
{
    if (targetSize.width() <= 0 || targetSize.height() <= 0)
        return {-1, -1};
    return {physicalSide(targetSize.width(), devicePixelRatio),
            physicalSide(targetSize.height(), devicePixelRatio)};
}

// Size and radius enter in device pixels: width 100 with radius 4 at ratio 2.0 gives the same 200
// and 8.000 as width 200 with radius 8 at 1.0. Priority and placeholder are not part of the key.
QString ImageRequest::cacheKey() const
{
    const QSize physical = physicalSize();
    // One pass of substitution, so that the escapes of an address ("%2F", "%3D") stay as they
    // are instead of taking the later fields.
    const QString text =
        QString("%1|%2x%3|%4|%5")
            .arg(canonicalSource(source), QString::number(physical.width()),
                 QString::number(physical.height()), QString::number(aspectRatioMode),
                 QString::number(cornerRadius * devicePixelRatio, 'f', 3));
    return sha256Hex(text);
}

QString canonicalSource(const QUrl& source)
{
    if (isWebAddress(source))
        return canonicalRemote(source);
    // The path comes from localPathOf, so the key names the scale variant that was picked.
    if (source.scheme().compare("qrc", Qt::CaseInsensitive) == 0)
        return "qrc:" + QDir::cleanPath(localPathOf(source));
    return canonicalFile(localPathOf(source));
}
