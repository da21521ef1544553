#pragma once

#include <QString>
#include <QStringList>

namespace lumiaro {

/// The name of the ready marker inside an installed model's directory.
inline constexpr char kLive2dReadyMarker[] = ".live2d_ready";

/// "cache/pet/live2d_<sha-256 of the url>" inside the application's local data folder.
QString live2dCacheDirForUrl(const QString& url);
/// The first 12 hex digits of the url's digest: names a request in logs without the url.
QString live2dModelKey(const QString& url);

/// What a ready marker says about its directory.
struct ReadyMarker {
    int schemaVersion = 0;
    int entryCount = 0;
    qint64 totalBytes = 0;
    /// Relative to the directory, with "/" separators.
    QString model3;

    /// All four keys were read with sound values.
    bool valid = false;
};

ReadyMarker parseReadyMarker(const QByteArray& text);
QByteArray formatReadyMarker(const ReadyMarker& marker);
/// Written in one piece; false when the marker could not be created or written whole. The
/// warning names which.
bool writeReadyMarker(const QString& dir, const ReadyMarker& marker);

/// The model path of a valid marker in `dir`, else empty.
QString readReadyMarker(const QString& dir);

/// Whether `relative`, resolved against `dir`, names something strictly below `dir`. An empty
/// path is not inside; an absolute one is inside only when it lies below `dir`.
bool isPathInside(const QString& relative, const QString& dir);

/// The shallowest "*.model3.json" below `dir`, relative with "/" separators; among equals the
/// smallest name. Empty when there is none.
QString findModel3File(const QString& dir);

/// Removes everything inside `dir`, hidden entries too, without following links; `dir` stays.
void clearDirectory(const QString& dir);

}
