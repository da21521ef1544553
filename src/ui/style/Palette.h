#pragma once

#include "ui/style/PaletteValues.h"

#include <QGradientStops>
#include <QVariantMap>

/// The program's colours: the named values of the art's palette, and what is made from them.
namespace Palette {

/// The colour at another opacity, from 0 (clear) to 255.
QColor withAlpha(QColor colour, int alpha);

/// The loading spinners' arc: white that fades along its turn.
QGradientStops spinnerTrail();

/// The colours that the QML scenes paint with, for their `colours` context property: each under
/// its name here with a small first letter (`colours.roomSceneCover` is `kRoomSceneCover`).
QVariantMap sceneColours();

}
