#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

namespace lumiaro::vision {

/// What lies under a point of the desktop, in device-independent pixels: a name of the element
/// there, for telling the program's own tray icon from the overflow. Empty when unknown.
QString automationIdAt(QPoint point);

/// The panel's notification area in device-independent pixels; a null rectangle when unknown.
QRect trayNotifyAreaRect();

/// `point` in physical pixels of a screen of that ratio, rounded half away from zero.
QPoint physicalPoint(QPoint point, double ratio);
/// `physical` in device-independent pixels, rounded half away from zero; unchanged at ratio 1.
QRect logicalRect(QRect physical, double ratio);

}
