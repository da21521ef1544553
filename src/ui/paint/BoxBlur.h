#pragma once

#include <QImage>

/// One pass of a box blur of the alpha channel over 2 × `radius` + 1 pixels along each row
/// (`horizontal`) or each column, edge pixels repeated. The result is black with the blurred alpha,
/// premultiplied. An image without pixels comes back as it is.
QImage boxBlurAlpha(const QImage& image, int radius, bool horizontal);
