#pragma once

#include <QString>

/// Style sheets of the tray's menu and its message preview, one builder for each control's sheet.
namespace TrayStyle {

/// The tray icon's menu, rounded, with its chosen item shaded.
QString menu();
/// The preview's bare close button.
QString previewClose();
/// The preview's message card, clear or shaded under the pointer.
QString previewCard(bool hovered);
/// The preview's unread badge with its radius.
QString previewBadge(int radiusPixels);

}
