#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace lumiaro {

/// Whether `s` starts with "http://" or "https://", in any case: a remote picture, not a file.
bool isHttpUrl(const QString& s);

/// Decodes image bytes at the size that covers `target` with the aspect ratio kept, letting the
/// decoder scale while it reads where it can; cropping to the box is the caller's. May be null.
QImage decodeImageScaled(QByteArray bytes, QSize target);

}
