#pragma once

/// Style sheets for the buttons of the window strips: the flat base, then one of the tints.
namespace StripStyle {

inline constexpr const char* kFlatButton =
    "QPushButton { background: transparent; color: #5f6368; border: none; border-radius: 4px;"
    " padding: 0px; font-size: 12px; }";
/// The back button shows only its icon.
inline constexpr const char* kBareButton =
    "QPushButton { background: transparent; border: none; border-radius: 4px; padding: 0px; }";
inline constexpr const char* kGreyTint = "QPushButton:hover { background: rgba(0, 0, 0, 0.06); }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 0.12); }";
inline constexpr const char* kRedTint =
    "QPushButton:hover { background: #E81123; color: #FFFFFF; }"
    "QPushButton:pressed { background: #C50F1F; color: #FFFFFF; }";

}
