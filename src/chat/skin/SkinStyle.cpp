/*
 * Builds Qt style sheet text for the skin page from the shared palette and StyleSheet helpers. The
 * functions keep no widget state: a caller passes the look it wants and sets the returned text
 * again whenever that look changes.
 */
#include "chat/skin/SkinStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace SkinStyle {

QString cardView()
{
    return "QListView { background: transparent; border: none; padding: 0; }"
           + StyleSheet::scrollArea({.area = false, .hidden = true});
}

QString purchaseLabel(bool on)
{
    return QString("color: %1; background: transparent;")
        .arg(on ? StyleSheet::colour(Palette::kWhite)
                : StyleSheet::rgba(Palette::kSkinButtonOffText));
}

QString purchaseButton(bool on)
{
    // Both looks are static, built on the first call and reused, since a button asks for its sheet
    // again at each change of state.
    static const StyleSheet::ButtonStates onLook{
        .normal = {.background = Palette::kClear,
                   .picture = QStringLiteral(":/Lumiaro/resources/skin_use_bg.png")},
        .hover = {.picture = QStringLiteral(":/Lumiaro/resources/skin_use_bg_hover.png")}};
    static const StyleSheet::ButtonStates offLook{
        .normal = {.background = Palette::kClear,
                   .picture = QStringLiteral(":/Lumiaro/resources/skin_use_unenabled.png")}};
    return StyleSheet::buttonSheet("QPushButton", on ? onLook : offLook, "border: none;");
}

QString buyButton()
{
    return StyleSheet::buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kClear,
                    .picture = QStringLiteral(":/Lumiaro/resources/skin_buy.png")},
         .hover = {.picture = QStringLiteral(":/Lumiaro/resources/skin_buy_hover.png")}},
        "border: none;");
}

}
