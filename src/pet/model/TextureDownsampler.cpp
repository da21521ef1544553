/*
 * Shrinks textures of exactly twice the target edge to that edge, overwriting them in place. The
 * texture list comes from the model's settings file, and a marker file supplies the stamps of
 * textures examined earlier. Each entry whose stamp no longer matches is decoded, then either
 * recorded as it is or scaled, saved and recorded. The marker is written once, after the loop, and
 * failures stay out of it so that a later run tries them again.
 */
#include "pet/model/TextureDownsampler.h"

#include "core/log/Log.h"
#include "pet/model/BundlePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <utility>

namespace lumiaro {

namespace {

constexpr const char* kTag = "TextureDownsampler";

QJsonObject fileStamp(const QFileInfo& info)
{
    return QJsonObject{{"size", info.size()}, {"mtime", info.lastModified().toMSecsSinceEpoch()}};
}

// A missing record reads as −1 for the size, which no existing file has, so an unrecorded texture
// is never current.
bool isCurrent(const QJsonObject& recorded, const QFileInfo& info)
{
    return recorded["size"].toInteger(-1) == info.size()
           && recorded["mtime"].toInteger(-1) == info.lastModified().toMSecsSinceEpoch();
}

QJsonArray texturesOf(const QString& model3Path, bool* opened)
{
    QFile file(model3Path);
    *opened = file.open(QIODevice::ReadOnly);
    if (!*opened)
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    QJsonArray textures = root["FileReferences"].toObject()["Textures"].toArray();
    // Falls back to a top-level list when the nested one is absent or empty.
    if (textures.isEmpty())
        textures = root["Textures"].toArray();
    return textures;
}

}

int downscaleModelTextures(const QString& model3Path, int targetEdge,
                           const std::atomic<bool>* cancel)
{
    bool opened = false;
    const QJsonArray textures = texturesOf(model3Path, &opened);
    if (!opened) {
        writeLog(LogWarning, kTag, "model3 open failed: %s", qUtf8Printable(model3Path));
        return 0;
    }
    if (textures.isEmpty()) {
        writeLog(LogWarning, kTag, "no Textures in model3 (parse empty?): %s",
                 qUtf8Printable(model3Path));
        return 0;
    }
    const QDir dir = QFileInfo(model3Path).absoluteDir();
    // The edge is part of the name, so each target keeps its own record: 4096 uses ".ds4096.json".
    const QString markerPath = dir.filePath(QStringLiteral(".ds%1.json").arg(targetEdge));
    QJsonObject files;
    // A marker that is absent or does not parse leaves `files` empty, and every texture is
    // examined afresh.
    if (QFile marker(markerPath); marker.open(QIODevice::ReadOnly))
        files = QJsonDocument::fromJson(marker.readAll()).object()["files"].toObject();

    int converted = 0, skipped = 0, failed = 0;
    bool recorded = false;
    const auto record = [&](const QString& entry, const QFileInfo& info) {
        files[entry] = fileStamp(info);
        recorded = true;
    };
    for (const QJsonValue& element : textures) {
        // Cancelling leaves the loop but not the function, so the marker still keeps what was
        // finished. The flag is read between textures; one in progress runs to its end.
        if (cancel && cancel->load())
            break;
        if (!element.isString())
            continue;
        const QString entry = element.toString();
        // The settings come with a downloaded bundle: they name files inside it and nothing else.
        if (!staysInsideFolder(dir.absolutePath(), entry))
            continue;
        const QString path = dir.filePath(entry);
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // A lookup that added the entry would record a texture whose conversion then failed.
        if (isCurrent(std::as_const(files)[entry].toObject(), info)) {
            ++skipped;
            continue;
        }
        const QImage image(path);
        if (image.isNull()) {
            writeLog(LogWarning, kTag, "decode failed: %s", qUtf8Printable(path));
            ++failed;
            continue;
        }
        // Already small enough. Recording it spares the next run the decoding.
        if (image.width() <= targetEdge && image.height() <= targetEdge) {
            record(entry, info);
            ++skipped;
            continue;
        }
        // Both sides must be exactly double: for a target of 4096, 8192 × 8192 is converted, while
        // 8192 × 4096 or 6000 × 6000 is recorded and left alone.
        if (image.width() != targetEdge * 2 || image.height() != targetEdge * 2) {
            record(entry, info);
            writeLog(LogInfo, kTag, "skip non-2x texture %dx%d: %s", image.width(), image.height(),
                     qUtf8Printable(entry));
            ++skipped;
            continue;
        }
        const QImage half =
            image.scaled(targetEdge, targetEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (half.isNull()) {
            writeLog(LogWarning, kTag, "scale failed: %s", qUtf8Printable(path));
            ++failed;
            continue;
        }
        // QSaveFile writes to a temporary file and replaces the texture on commit, so a failed
        // save leaves the old one intact.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly) && half.save(&out, "PNG") && out.commit()) {
            // Needs a fresh QFileInfo: `info` describes the file before it was replaced, and its
            // stamp would not match on the next run.
            record(entry, QFileInfo(path));
            ++converted;
            writeLog(LogInfo, kTag, "converted %dx%d -> %dx%d: %s", image.width(), image.height(),
                     targetEdge, targetEdge, qUtf8Printable(entry));
        } else {
            out.cancelWriting();
            writeLog(LogWarning, kTag, "write failed: %s", qUtf8Printable(path));
            ++failed;
        }
    }
    // `files` began as the old marker's content, so rewriting the whole file keeps earlier
    // entries.
    if (recorded) {
        QSaveFile marker(markerPath);
        if (marker.open(QIODevice::WriteOnly)) {
            const QJsonObject root{{"files", files}, {"edge", targetEdge}};
            marker.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
            marker.commit();
        }
    }
    writeLog(LogInfo, kTag,
             "[Live2DPerf] Downscale: converted=%d skipped=%d failed=%d target=%d model3='%s'",
             converted, skipped, failed, targetEdge,
             qUtf8Printable(QFileInfo(model3Path).fileName()));
    return converted;
}

}
