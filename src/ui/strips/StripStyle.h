#pragma once

#include "ui/style/StyleSheet.h"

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

/// A caption button's look: clear, in the soft ink, with the tint under the pointer.
StyleSheet::ButtonStates captionStates(Tint tint);

/// A button with text in the soft ink.
QString flatButton(Tint tint);
/// The back button shows only its icon.
QString bareButton(Tint tint);

}
