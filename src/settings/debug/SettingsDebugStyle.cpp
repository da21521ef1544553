#include "settings/debug/SettingsDebugStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace SettingsDebugStyle {

QString closeButton()
{
    return StyleSheet::closeButton(4);
}

QString scrollArea()
{
    return StyleSheet::scrollArea({.handle = Palette::kScrollHandleDeep,
                                   .width = 8,
                                   .handleRadius = 4,
                                   .handleMinHeight = 30});
}

QString row(int radiusPixels)
{
    return StyleSheet::card(Palette::kSettingsRowBg, radiusPixels, "QWidget#settingsDebugRow");
}

QString actionButton(int fontPixels, int radiusPixels)
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kSettingsDebugActionBg,
                    .text = Palette::kSettingsDebugActionText},
         .hover = {.background = Palette::kSettingsDebugActionHoverBg},
         .pressed = {.background = Palette::kSettingsDebugActionPressedBg,
                     .text = Palette::kSettingsDebugActionPressedText}},
        "border: none; " + StyleSheet::radius(radiusPixels)
            + QString(" font-size: %1px;").arg(fontPixels));
}

QString dumpNote()
{
    return StyleSheet::label(Palette::kSettingsDebugQuietText) + " font-style: italic;";
}

}
