#include "app/display/DisplayStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace DisplayStyle {
namespace {

QString buttonFrame(const QString& border)
{
    return "border: " + border + "; " + StyleSheet::radius(Radius::kMedium) + " padding: 10px 0px;";
}

}

QString resolutionPanel()
{
    return QString("QWidget#resolutionChangePanel { background: %1; %2 }")
        .arg(StyleSheet::colour(Palette::kCream), StyleSheet::radius(Radius::kCard));
}

QString resolutionMessage()
{
    return StyleSheet::label(Palette::kInk) + " font-size: 14px;";
}

QString resolutionCancel()
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kWhite, .text = Palette::kInkMuted},
         .hover = {.background = Palette::kQuietHover},
         .pressed = {.background = Palette::kQuietPressed}},
        buttonFrame("1px solid " + StyleSheet::colour(Palette::kQuietRim)));
}

QString resolutionRestart()
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kOrange, .text = Palette::kWhite},
         .hover = {.background = Palette::kOrangeHover},
         .pressed = {.background = Palette::kOrangePressed}},
        buttonFrame("none"));
}

}
