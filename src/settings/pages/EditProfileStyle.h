#pragma once

#include <QString>

/// Style sheets of the profile editor's own controls, one builder for each control's sheet.
namespace EditProfileStyle {

/// The nickname field: frameless over the card, with its selection and placeholder tints.
QString nameField();

}
