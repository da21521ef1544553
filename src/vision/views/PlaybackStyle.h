#pragma once

#include <QString>

/// Style sheets of the replay tool, one builder for each control's sheet.
namespace PlaybackStyle {

/// The replay panel's whole sheet, for everything it holds: the radii of the panel, its cards and
/// its buttons, and the width, handle radius and shortest handle of its scroll bar.
QString panel(int panelRadius, int cardRadius, int buttonRadius, int barWidth, int handleRadius,
              int handleMinHeight);

}
