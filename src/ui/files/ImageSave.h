#pragma once

#include <QPixmap>

class QWidget;

enum class ImageSaveResult { Saved = 0, Cancelled = 1, Failed = 2 };

/// The first of "图片.png", "图片(1).png", "图片(2).png" … that `folder` does not hold.
QString freeImageFileName(const QString& folder);

/// Proposes a free name on the desktop, asks the user where to save through the installed file
/// picker, and writes the picture in the format of the chosen suffix. `parent` may be destroyed
/// while the picker is open.
ImageSaveResult savePixmapWithDialog(const QPixmap& picture, QWidget* parent);
