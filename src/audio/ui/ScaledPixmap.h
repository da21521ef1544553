#pragma once

#include <QPixmap>
#include <QString>

/// The picture at `path` scaled to `width` × `height` logical pixels at the screen's device
/// pixel ratio, keeping its aspect ratio, with that ratio set; null when it does not load.
QPixmap loadScaledPixmap(const QString& path, int width, int height);
