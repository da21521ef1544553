#pragma once

#include <QString>
#include <QUrl>

/// The file behind a "qrc" or "file" address, its best high-resolution sibling preferred; empty for
/// every other scheme.
QString localPathOf(const QUrl& url);

/// The sibling of `path` with "@4x", "@3x" or "@2x" before its extension, the first that exists;
/// `path` itself when none does, when it has no extension or when it names such a sibling already.
QString resolveScaleVariantFile(const QString& path);
