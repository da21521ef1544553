#pragma once

#include "support/server/LocalServer.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

namespace test {

/// A picture whose left `redShare` of the width is red and the rest blue.
QImage twoTone(QSize size, double redShare = 0.25);

/// `image` encoded as `format` ("png", "jpeg", "gif").
QByteArray encoded(const QImage& image, const char* format);

/// A small, valid PNG whose pixels, once inflated, need far more memory than any limit allows.
QByteArray decompressionBomb();

/// Bytes that no image reader takes for a picture.
QByteArray garbage();

/// A GIF of two 1 × 1 frames.
QByteArray blinkingGif();

/// Writes `bytes` into the file and answers its path.
QString writeFile(const QString& path, const QByteArray& bytes);

/// Serves `bytes` at "/files/NAME" of the local server.
QUrl hostPicture(LocalServer& server, const QString& name, const QByteArray& bytes);

/// The file host's address for a name it does not serve: a 404.
QUrl missingPicture(LocalServer& server, const QString& name);

/// How many requests for the file have reached the server.
int requestsFor(LocalServer& server, const QString& name);

}
