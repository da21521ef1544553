#pragma once

#include <QString>

/// The 64 lower-case hexadecimal digits of the SHA-256 of `text`'s UTF-8 bytes: how both image
/// caches name their files.
QString sha256Hex(const QString& text);
