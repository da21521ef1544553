#pragma once

#include "support/BuildFolders.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>

namespace clips {

/// A file in `folder` that is named as a video but holds no video.
inline QString brokenFile(const QTemporaryDir& folder)
{
    const QString path = folder.filePath("broken.mp4");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(64 * 1024, '\x5a'));
    return path;
}

/// Three seconds of a 320 × 240 test picture at 25 frames a second, with a tone.
inline QString countdownPath()
{
    return QStringLiteral(VIDEO_CLIPS "/countdown.mp4");
}
inline QUrl countdown()
{
    return QUrl::fromLocalFile(countdownPath());
}
/// Two seconds of a tone and no picture.
inline QUrl tone()
{
    return QUrl::fromLocalFile(QStringLiteral(VIDEO_CLIPS "/tone.m4a"));
}
constexpr qint64 kCountdownMs = 3000;

/// The countdown served by `server` over HTTPS, as "/files/countdown.mp4".
inline QUrl hostedCountdown(test::LocalServer& server)
{
    return QUrl(
        server.control("host_file", {{"name", "countdown.mp4"}, {"source", countdownPath()}})["url"]
            .toString());
}

/// Where the pictures of the players go, for a look by eye.
inline QString picturePath(const QString& name)
{
    const QString folder = QString::fromStdString((test::buildFolder() / "gallery").string());
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2.png").arg(folder, name);
}

/// How many different colours `area` of the picture has; a blank frame has one.
inline int colourCount(const QImage& picture, QRect area = {})
{
    if (area.isNull())
        area = picture.rect();
    std::set<QRgb> colours;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

}
