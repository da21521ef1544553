/*
 * Loads an image and fits it into a logical width and height, keeping its proportions; a failed
 * load gives a null pixmap.
 */
#include "audio/ui/ScaledPixmap.h"

#include <QGuiApplication>

#include <cmath>

QPixmap loadScaledPixmap(const QString& path, int width, int height)
{
    const QPixmap loaded(path);
    if (loaded.isNull())
        return {};
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                            ? qGuiApp->devicePixelRatio()
                            : 1.0;
    // In device pixels: 100 x 40 at a ratio of 1.5 becomes 150 x 60.
    const QSize target(static_cast<int>(std::lround(width * ratio)),
                       static_cast<int>(std::lround(height * ratio)));
    QPixmap scaled = loaded.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}
