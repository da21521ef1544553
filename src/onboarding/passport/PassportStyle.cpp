/*
 * Builds the style sheets of the nickname field and the confirm button from the shared palette and
 * helpers; the selectors go by object name, so a control must be named `passportNameInput` or
 * `passportConfirm` for its sheet to apply.
 */
#include "onboarding/passport/PassportStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace PassportStyle {

QString nameInput()
{
    return QString("QLineEdit#passportNameInput {  border: 1px solid %1;  background-color: %2;  "
                   "color: %3;  padding-left: 8px;  %4}"
                   "QLineEdit#passportNameInput::placeholder { color: %5; }")
        .arg(StyleSheet::colour(Palette::kFieldRim), StyleSheet::colour(Palette::kWhite),
             StyleSheet::colour(Palette::kInk), StyleSheet::radius(Radius::kTiny),
             StyleSheet::colour(Palette::kFieldPlaceholder));
}

QString confirmButton()
{
    return StyleSheet::pictureButton("QPushButton#passportConfirm")
           + "QPushButton#passportConfirm:disabled { opacity: 0.2; }";
}

}
