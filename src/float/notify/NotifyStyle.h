#pragma once

#include <QString>

/// Style sheets of the desktop notification, one builder for each control's sheet.
namespace NotifyStyle {

/// The close button, shaded under the pointer and while pressed.
QString closeButton();
/// The notice's white text of `fontPixels`.
QString text(int fontPixels);
/// The cancel and confirm buttons: their radius, their text of `fontPixels` and their gradient.
QString cancelButton(int radiusPixels, int fontPixels);
QString confirmButton(int radiusPixels, int fontPixels);

}
