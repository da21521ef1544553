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

}
