#include "settings/dialog/SettingsDialogStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace SettingsDialogStyle {

QString divider()
{
    return "background: " + StyleSheet::colour(Palette::kSettingsDialogDivider) + ";";
}

QString title(int spacing)
{
    return StyleSheet::label(Palette::kInk) + QString(" letter-spacing: %1px;").arg(spacing);
}

QString tabButton(bool current, int radiusPixels, int paddingPixels)
{
    const QString common = "border: none; " + StyleSheet::radius(radiusPixels)
                           + QString(" text-align: left; padding-left: %1px;").arg(paddingPixels);
    const StyleSheet::ButtonStates currentTab{
        .normal = {.background = Palette::kSettingsTabCurrentBg, .text = Palette::kInk}};
    const StyleSheet::ButtonStates otherTab{
        .normal = {.background = Palette::kClear, .text = Palette::kInk},
        .hover = {.background = Palette::kSettingsTabHoverBg}};
    return StyleSheet::buttonSheet("QPushButton", current ? currentTab : otherTab, common);
}

QString breadcrumbLink()
{
    return StyleSheet::buttonSheet(
        "QLabel", {.normal = {.background = Palette::kClear, .text = Palette::kInkMuted},
                   .hover = {.text = Palette::kInk}});
}

}
