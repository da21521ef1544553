#pragma once

#include <QString>

/// Style sheets for the buttons of the window strips: a flat base, then one of the tints.
namespace StripStyle {

enum class Tint {
    None,
    /// A soft shade under the pointer, a deeper one while pressed.
    Grey,
    /// The close button's red, with white text.
    Red,
};

/// A button with text in the soft ink.
QString flatButton(Tint tint);
/// The back button shows only its icon.
QString bareButton(Tint tint);

}
