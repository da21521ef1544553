/*
 * Gives the gallery tests a place for their pictures, a way to grab a live widget, and a colour
 * count that tells a drawn area from a blank one.
 */
#include "Gallery.h"
#include "support/BuildFolders.h"

#include <QDir>
#include <QSet>
#include <QTest>

namespace gallery {

QString picturePath(const QString& name, double ratio)
{
    const QString folder = QString::fromStdString((test::buildFolder() / "gallery").string());
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2@%3x.png").arg(folder, name).arg(ratio);
}

QImage shoot(QWidget& widget)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return {};
    // Pictures only: two turns of the loop for the layouts and the first paint.
    QTest::qWait(50);
    return widget.grab().toImage();
}

int colourCount(const QImage& picture, const QRect& area)
{
    const double ratio = picture.devicePixelRatio();
    // A grabbed picture is stored in device pixels: at ratio 1.5 a width of 21 becomes 32.
    const QRect pixels(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                       QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)));
    QSet<QRgb> colours;
    // Clipping keeps pixel() in range; an area wholly outside gives an empty rectangle and a count
    // of 0.
    const QRect inside = pixels & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

}
