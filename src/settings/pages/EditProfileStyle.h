#pragma once

#include <QString>

/// Style sheets of the profile editor's own controls, one builder for each control's sheet.
namespace EditProfileStyle {

/// The nickname field: frameless over the card, with its selection and placeholder tints.
QString nameField();
/// The save button: ink over its tint, deeper under the pointer and while pressed, with corners
/// of `radiusPixels`.
QString saveButton(int radiusPixels);
/// The common page's button that opens the editor: link-coloured text over a clear ground that
/// tints under the pointer and while pressed, with corners of `radiusPixels`.
QString openButton(int radiusPixels);

}
