#pragma once

#include <QImage>

/// A premultiplied copy, blurred by `radius` device pixels in time that does not depend on the
/// radius. A null image or a radius of 0 or less gives the source as it is.
QImage blurImage(const QImage& source, int radius);
