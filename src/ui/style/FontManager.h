#pragma once

#include <QFont>

/// The program's eight text styles, served from the system's CJK fonts. GUI thread only.
namespace FontManager {

enum Style {
    Regular = 0,
    Medium = 1,
    Bold = 2,
    DisplaySemiBold = 3,
    DisplayBold = 4,
    SerifHeavy = 5,
    DisplayMedium = 6,
    SerifSemiBold = 7,
};

/// Has the system's list of fonts read on a worker, so that `loadFonts` and the first text find it
/// read. Once, right after the application object is made; any thread may then use fonts.
void readInstalledFontsAhead();
/// Waits for that reading: before the application object ends, which takes the fonts with it.
void finishReadingFontsAhead();

/// Finds each style's family, once. False when the first call leaves a style without one.
bool loadFonts();

/// Empty when no font is installed for the style.
QString family(int style);

/// A `pixelSize` of 0 or less keeps the default size.
QFont font(int style, int pixelSize);

/// Makes the style the application's default font; false when it has no family.
bool ApplyAsDefault(int style, int pixelSize);

}

/// The medium display face of the floating ball and the game overlays.
QFont AlibabaPuHuiTi3Family(int pixelSize);
