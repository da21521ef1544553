#include "settings/pages/EditProfileStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace EditProfileStyle {

QString nameField()
{
    return StyleSheet::withColours(
        "QLineEdit { background: transparent; border: none;  color: @text; "
        "selection-background-color: @selection; }QLineEdit::placeholder { color: @placeholder; }",
        {{"text", Palette::kSettingsFieldText},
         {"selection", Palette::kSettingsFieldSelection},
         {"placeholder", Palette::kSettingsFieldPlaceholder}});
}

QString saveButton(int radiusPixels)
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kSettingsSaveBg, .text = Palette::kInk},
         .hover = {.background = Palette::kSettingsSaveHoverBg},
         .pressed = {.background = Palette::kSettingsSaveHoverBg}},
        "border: none; " + StyleSheet::radius(radiusPixels));
}

QString openButton(int radiusPixels)
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear, .text = Palette::kSettingsLink},
         .hover = {.background = Palette::kSettingsLinkHoverBg},
         .pressed = {.background = Palette::kSettingsLinkPressedBg}},
        "border: none; " + StyleSheet::radius(radiusPixels));
}

}
