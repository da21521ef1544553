#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace platform {

/// The notification area of the desktop's panel, in physical pixels of the whole desktop; a null
/// rectangle when no tray is there.
QRect trayAreaPhysical();

/// A name for what lies under a physical point of the desktop: the class instance of the deepest
/// window there that has one; empty when there is none.
QString elementNameAt(QPoint physical);

}
