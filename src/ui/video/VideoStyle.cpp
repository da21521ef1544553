/*
 * Builds a sheet that matches only a QWidget named videoPreviewBottomBar, so renaming the bar
 * loses its shade.
 */
#include "ui/video/VideoStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace VideoStyle {

QString previewBottomBar(int shadeAlpha)
{
    return QString("QWidget#videoPreviewBottomBar { background: %1; }")
        .arg(StyleSheet::colour(Palette::withAlpha(Palette::kBlack, shadeAlpha)));
}

}
