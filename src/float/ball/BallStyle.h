#pragma once

#include <QString>

/// Style sheets of the floating ball, one builder for each control's sheet.
namespace BallStyle {

/// The ball's window, clear and frameless.
QString window();
/// The expanded panel and the avatar panel, clear and frameless with all they hold.
QString expandedPanel();
QString avatarPanel();
/// The avatar's picture and the speaking effect, clear under their pictures.
QString avatarLabel();
QString speakEffect();
/// The chat input: its radius, its text of `fontPixels`, its padding and its bottom padding.
QString chatInput(int radiusPixels, int fontPixels, int padding, int bottomPadding);
/// The send button, shaded under the pointer with rounded corners.
QString sendButton(int hoverRadiusPixels);

}
