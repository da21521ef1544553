#pragma once

#include <QString>

/// Style sheets of the toast, one builder for each control's sheet.
namespace ToastStyle {

/// The toast's white text of `fontPixels`.
QString text(int fontPixels);

}
