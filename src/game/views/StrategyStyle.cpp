/*
 * Builds the sheets from palette constants that `StyleSheet::colour` turns into text, so a palette
 * change reaches them without edits here; the image and the error text share one white rule.
 */
#include "game/views/StrategyStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace StrategyStyle {
namespace {

QString whiteText()
{
    return "color: " + StyleSheet::colour(Palette::kWhite) + ";";
}

}

QString image()
{
    return whiteText();
}

QString error()
{
    return whiteText();
}

QString separator()
{
    return "background: " + StyleSheet::colour(Palette::kPlayStrategySeparator) + ";";
}

QString autoWake(int paddingBottom)
{
    return QStringLiteral("color: %1; padding-bottom: %2px;")
        .arg(StyleSheet::colour(Palette::kWhite))
        .arg(paddingBottom);
}

}
