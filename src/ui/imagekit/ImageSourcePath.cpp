/*
 * Maps "qrc" and "file" addresses to a path that Qt's file classes can open, then probes the disk
 * for a scale variant beside it. Each call probes afresh, so a sibling added later is found.
 */
#include "ui/imagekit/ImageSourcePath.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kScaleSuffixes = {"@4x", "@3x", "@2x"};

}

QString localPathOf(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme.compare("qrc", Qt::CaseInsensitive) == 0)
        return resolveScaleVariantFile(":" + url.path(QUrl::FullyDecoded));
    if (scheme.compare("file", Qt::CaseInsensitive) == 0)
        return resolveScaleVariantFile(url.toLocalFile());
    return {};
}

QString resolveScaleVariantFile(const QString& path)
{
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype separator = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    // A dot before the last separator belongs to a folder: in "/a.b/photo" the dot is at 2 and the
    // separator at 4, so nothing counts as an extension.
    if (dot < 0 || dot <= separator)
        return path;
    const QString base = path.left(dot);
    const QString extension = path.mid(dot);
    const auto named = [&](const char* suffix) {
        return base.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    if (std::ranges::any_of(kScaleSuffixes, named))
        return path;
    for (const char* suffix : kScaleSuffixes) {
        const QString candidate = base + QLatin1String(suffix) + extension;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return path;
}
