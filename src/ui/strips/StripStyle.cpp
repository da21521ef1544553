/*
 * Makes button sheets by choosing the colours of the states from a tint and handing them to
 * `StyleSheet::buttonSheet`. The two button styles differ in that the flat one also sets a text
 * colour and font size.
 */
#include "ui/strips/StripStyle.h"

#include "ui/style/Palette.h"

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
                .hover = {.background = Palette::kShadeFaint},
                .pressed = {.background = Palette::kShadeSoft}};
    case Tint::Red:
        return {.normal = normal,
                .hover = {.background = Palette::kCaptionClose, .text = Palette::kWhite},
                .pressed = {.background = Palette::kCaptionClosePressed, .text = Palette::kWhite}};
    }
    // Reached just for a value outside the enumerators; it then looks like `None`.
    return {.normal = normal};
}

QString frame()
{
    // Goes into the normal rule alone; the hover and pressed rules change colours and leave this
    // frame standing.
    return "border: none; " + StyleSheet::radius(Radius::kTiny) + " padding: 0px;";
}

}

StyleSheet::ButtonStates captionStates(Tint tint)
{
    return tinted({.background = Palette::kClear, .text = Palette::kInkSoft}, tint);
}

QString flatButton(Tint tint)
{
    return StyleSheet::buttonSheet(kSelector, captionStates(tint), frame() + " font-size: 12px;");
}

QString bareButton(Tint tint)
{
    return StyleSheet::buttonSheet(kSelector, tinted({.background = Palette::kClear}, tint),
                                   frame());
}

}
