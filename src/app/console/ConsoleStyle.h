#pragma once

#include <QString>

/// Style sheets of the developer console's dialogs, one builder for each control's sheet.
namespace ConsoleStyle {

/// The environment choice's translucent cream panel with corners of `radius` pixels.
QString environmentPanel(int radius);
/// The button that opens the menu: white, faintly rimmed, its text `padding` pixels in.
QString environmentTarget(int radius, int padding);
/// The menu's arrow picture over a clear ground.
QString environmentArrow();
/// The pictured cancel and confirm buttons, their captions changing on hover.
QString environmentCancel();
QString environmentConfirm();
/// The menu's white surface, and an item that greys under the pointer and creams when chosen.
QString environmentMenuSurface(int radius);
QString environmentMenuItem(int radius, int padding);

}
