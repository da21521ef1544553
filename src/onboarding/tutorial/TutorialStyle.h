#pragma once

#include <QString>

/// Style sheets of the tutorial's windows, one builder for each control's sheet.
namespace TutorialStyle {

/// The promotion video's skip button: white text over a black shade of `shadeAlpha`, deeper
/// (`hoveredShadeAlpha`) under the pointer, with small rounded corners.
QString skipButton(int shadeAlpha, int hoveredShadeAlpha);

}
