#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace gallery {

/// Where the pictures of the widgets go, named by what they show and the screen's ratio.
QString picturePath(const QString& name, double ratio);

/// Shows `widget` as a window of its own, waits until it is on screen and grabs it.
QImage shoot(QWidget& widget);

/// How many different colours the picture has in `area` (device-independent pixels).
int colourCount(const QImage& picture, const QRect& area);

}
