/*
 * Fills in the toast label's sheet; the font size goes in unscaled, so callers scale it.
 */
#include "ui/toast/ToastStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace ToastStyle {

QString text(int fontPixels)
{
    return QString("QLabel {  background: transparent;  color: %1;  font-size: %2px;}")
        .arg(StyleSheet::colour(Palette::kWhite))
        .arg(fontPixels);
}

}
