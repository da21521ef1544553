#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

/// Beside a running download: the data received so far, and what resumes it.
inline constexpr QLatin1StringView kPartSuffix(".part");
inline constexpr QLatin1StringView kMetadataSuffix(".download.json");

/// The address without fragment and default port, with scheme and host in lower case.
/// Downloads with equal keys are the same download.
QString normalizedUrlKey(const QUrl& url);

/// Two paths are the same target when their keys are equal. Letter case is ignored.
QString normalizedPathKey(const QString& path);

/// Makes an outside name a single file name of at most 180 characters that is valid on every
/// system, and short enough in bytes for its partial files' names too. Empty when nothing usable
/// is left.
QString sanitizeFileName(const QString& hint);

/// The sanitised name that a Content-Disposition header gives, or an empty one.
QString fileNameFromContentDisposition(const QByteArray& header);

/// The name of a download that neither its address nor its response names.
QString fallbackFileName(const QString& urlKey);
