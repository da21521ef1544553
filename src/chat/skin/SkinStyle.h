#pragma once

#include <QString>

/// Style sheets of the skin page's controls, one builder for each control's sheet.
namespace SkinStyle {

/// The skin cards' list: clear and frameless, its scroll bars shrunk away.
QString cardView();
/// The purchase button's caption, white while it can be pressed and dimmed while not.
QString purchaseLabel(bool on);
/// The purchase button's picture: the pressable one with its hover, or the disabled one.
QString purchaseButton(bool on);
/// The buy button of a skin: its picture, and another under the pointer.
QString buyButton();

}
