#pragma once

#include <QString>

/// Style sheets of the passport, one builder for each control's sheet.
namespace PassportStyle {

/// The nickname field, rimmed, with its placeholder's tint.
QString nameInput();
/// The confirm button: a picture only, faded while disabled.
QString confirmButton();

}
