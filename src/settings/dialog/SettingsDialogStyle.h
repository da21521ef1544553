#pragma once

#include <QString>

/// Style sheets of the settings dialog's frame, one builder for each control's sheet.
namespace SettingsDialogStyle {

/// The lines between the tab column, the header and the pages.
QString divider();
/// The dialog's title in ink, its letters `spacing` pixels apart.
QString title(int spacing);
/// A tab: tinted while it is the current one, else clear with a tint under the pointer.
QString tabButton(bool current, int radiusPixels, int paddingPixels);
/// A breadcrumb that leads back: muted text over a clear ground, in ink under the pointer.
QString breadcrumbLink();

}
