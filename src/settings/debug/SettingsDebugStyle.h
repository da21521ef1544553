#pragma once

#include <QString>

/// Style sheets of the debug dialog, one builder for each control's sheet.
namespace SettingsDebugStyle {

/// The dialog's close button and its deep-handled scroll area.
QString closeButton();
QString scrollArea();
/// A row of the dialog: the settings rows' tint with corners of `radiusPixels`.
QString row(int radiusPixels);
/// An action button with text of `fontPixels` and corners of `radiusPixels`.
QString actionButton(int fontPixels, int radiusPixels);
/// A note of the configuration dump in quiet italic text.
QString dumpNote();

}
