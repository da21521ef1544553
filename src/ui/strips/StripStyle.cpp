#include "ui/strips/StripStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace StripStyle {
namespace {

const QString kSelector = QStringLiteral("QPushButton");

StyleSheet::ButtonStates tinted(StyleSheet::StateLook normal, Tint tint)
{
    switch (tint) {
    case Tint::None:
        return {.normal = normal};
    case Tint::Grey:
        return {.normal = normal,
                .hover = {.background = Palette::kHoverShade},
                .pressed = {.background = Palette::kPressShade}};
    case Tint::Red:
        return {.normal = normal,
                .hover = {.background = Palette::kCaptionClose, .text = Palette::kWhite},
                .pressed = {.background = Palette::kCaptionClosePressed, .text = Palette::kWhite}};
    }
    return {.normal = normal};
}

QString frame()
{
    return "border: none; " + StyleSheet::radius(Radius::kTiny) + " padding: 0px;";
}

}

QString flatButton(Tint tint)
{
    return StyleSheet::buttonSheet(
        kSelector, tinted({.background = Palette::kClear, .text = Palette::kInkSoft}, tint),
        frame() + " font-size: 12px;");
}

QString bareButton(Tint tint)
{
    return StyleSheet::buttonSheet(kSelector, tinted({.background = Palette::kClear}, tint),
                                   frame());
}

}
