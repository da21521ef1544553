#pragma once

#include <QSize>

/// The size a picture or a video cover is shown at: a larger one is shrunk into the landscape box
/// (design pixels) or, when taller than wide, into the portrait box, keeping its shape; neither
/// side goes below 40. A `scale` that is not positive counts as 0.6. (-1, -1) for an empty source.
QSize fitImageDisplaySize(const QSize& source, const QSize& landscapeBox, const QSize& portraitBox,
                          double scale);
