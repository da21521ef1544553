#pragma once

#include <QString>

/// Style sheets of the video preview, one builder for each control's sheet.
namespace VideoStyle {

/// The bottom bar: black shaded to `shadeAlpha`.
QString previewBottomBar(int shadeAlpha);

}
