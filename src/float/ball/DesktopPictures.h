#pragma once

#include <QString>

namespace lumiaro {

/// The built-in picture of a character on the desktop: its own where it has one, else the
/// common one. A file name under ":/Lumiaro/resources/".
QString desktopPictureFor(const QString& agentId);
/// Whether `agentId` has a built-in picture of its own.
bool hasOwnDesktopPicture(const QString& agentId);

inline constexpr const char* kCommonDesktopPicture = "bg_bot_desktop.png";
inline constexpr const char* kDefaultCharacterPicture = "bg_bot_desktop_default.png";

}
