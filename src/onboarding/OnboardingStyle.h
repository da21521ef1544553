#pragma once

#include <QString>

/// Style sheets of the character selection, one builder for each control's sheet.
namespace OnboardingStyle {

/// The rim a character's card shows under the pointer: its faint white fill of `fillAlpha`,
/// its gold rim of `rimPixels` at `rimAlpha`, and its radius.
QString cardHoverRim(int fillAlpha, int rimPixels, int rimAlpha, int radiusPixels);

}
