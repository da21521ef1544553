#include "float/tray/TrayStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace TrayStyle {

QString menu()
{
    return StyleSheet::withColours(QString::fromUtf8(R"(QMenu {
    background-color: @back;
    border: none;
    border-radius: 6px;
    padding: 5px 0px;
    color: @text;
    font-family: "PingFang SC";
    font-size: 13px;
    font-weight: 500;
}
QMenu::item {
    background: transparent;
    padding: 5px 24px 5px 13px;
    border-radius: 4px;
    margin: 0px 5px;
}
QMenu::item:selected {
    background-color: @selected;
})"),
                                   {{"back", Palette::kTrayMenuBg},
                                    {"text", Palette::kWhite},
                                    {"selected", Palette::kTrayMenuSelectedBg}});
}

QString previewClose()
{
    return QStringLiteral("QPushButton { border: none; background: transparent; }");
}

QString previewCard(bool hovered)
{
    if (hovered)
        return "background-color: " + StyleSheet::colour(Palette::kTrayPreviewCardHoverBg) + ";";
    return QStringLiteral("background-color: transparent;");
}

QString previewBadge(int radiusPixels)
{
    return StyleSheet::withColours("color: @text; background-color: @back; border-radius: %1px;",
                                   {{"text", Palette::kWhite}, {"back", Palette::kUnreadMark}})
        .arg(radiusPixels);
}

}
