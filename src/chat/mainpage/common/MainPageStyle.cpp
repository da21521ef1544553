/*
 * Builds Qt style sheets as strings for the page's controls. Plain rules are literals, while
 * coloured ones draw on the palette through the StyleSheet helpers. Nothing is kept between calls:
 * the caller sets the returned sheet, and has to ask for a new one when a pixel size passed in
 * changes.
 */
#include "chat/mainpage/common/MainPageStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace MainPageStyle {
namespace {

// Out of 255, 76 is about 30 percent opaque and 127 about half, so the handle grows denser under
// the pointer.
constexpr int kBarHandleAlpha = 76;
constexpr int kBarHoveredHandleAlpha = 127;
constexpr int kBarShownHandleHeight = 50;
constexpr int kBarHiddenHandleHeight = 30;

// Both states of the bar come through here, so they share one width and handle radius, and
// switching between them does not change the bar's width.
QString messageBar(const QColor& handle, const QColor& hover, int handleHeight)
{
    return StyleSheet::scrollArea({.handle = handle,
                                   .width = 6,
                                   .handleRadius = Radius::kHandle,
                                   .handleMinHeight = handleHeight,
                                   .handleHover = hover,
                                   .area = false});
}

}

QString nameContainer()
{
    // The rule reaches only a QWidget with this object name, so renaming the widget means changing
    // the selector too.
    return QStringLiteral("QWidget#botNameContainer { border: none; background: transparent; }");
}

QString abilityColumn()
{
    return QStringLiteral("QWidget#botAbilityContainer { border: none; background: transparent; }");
}

QString entryButton(const QString& objectName)
{
    // The name becomes the id selector: "abc" gives QPushButton#abc, which has to equal the
    // button's own object name.
    return QStringLiteral(
               "QPushButton#%1 { border: none; background: transparent; padding: 0; margin: 0; }")
        .arg(objectName);
}

QString entryIcon()
{
    return QStringLiteral("QLabel { border: none; background: transparent; }");
}

QString entryCaption()
{
    return StyleSheet::framelessLabel(Palette::kWhite);
}

QString updateTipText(int fontPixels)
{
    return QStringLiteral("font-size: %1px; color: %2;")
        .arg(fontPixels)
        .arg(StyleSheet::colour(Palette::kBlack));
}

QString updateTipLater(int fontPixels)
{
    // The @ names are replaced by the listed colours first, and %1 is left for arg to fill with
    // the font size.
    return StyleSheet::withColours("QPushButton {  font-size: %1px;  color: @text;  "
                                   "background-color: transparent;  border: "
                                   "none;}QPushButton:hover {  color: @hover;}",
                                   {{"text", Palette::kInkMuted}, {"hover", Palette::kInk}})
        .arg(fontPixels);
}

QString updateTipInstall(int fontPixels, int radiusPixels)
{
    // The order of the arg calls matters: the first fills %1, the font size, and the second %2,
    // the radius.
    return StyleSheet::withColours(
               "QPushButton {  font-size: %1px;  color: @text;  background-image: "
               "url(:/Lumiaro/resources/update_install_btn.png);  background-repeat: no-repeat;  "
               "background-position: center;  border: none;  border-radius: "
               "%2px;}QPushButton:hover {  background-image: "
               "url(:/Lumiaro/resources/update_install_btn.png);  opacity: 0.9;}",
               {{"text", Palette::kBlack}})
        .arg(fontPixels)
        .arg(radiusPixels);
}

QString cardIcon()
{
    return QStringLiteral("background: transparent;");
}

QString petCloseButton()
{
    return QStringLiteral(
        "QPushButton { background: transparent; border: none; border-radius: 4px; padding: "
        "0; }");
}

QString skillButton()
{
    return QStringLiteral("QPushButton {  background: transparent;  border: none;  padding: 0px;}");
}

QString skillCaption()
{
    return QStringLiteral("QLabel { background: transparent; color: %1; }")
        .arg(StyleSheet::colour(Palette::kChatCardCaption));
}

QString messageList()
{
    // Three rules are joined into one sheet; the last covers the selected, hovered and focused
    // states, so the view adds no border or outline around an item.
    return StyleSheet::clear("QListView", "border: none; padding: 4px 0px; outline: none;")
           + StyleSheet::clear("QListView::item", "border: none; padding: 0px;")
           + StyleSheet::clear(
               "QListView::item:selected, QListView::item:hover, QListView::item:focus",
               "border: none; outline: none;");
}

QString messageBarShown()
{
    return messageBar(Palette::withAlpha(Palette::kWhite, kBarHandleAlpha),
                      Palette::withAlpha(Palette::kWhite, kBarHoveredHandleAlpha),
                      kBarShownHandleHeight);
}

QString messageBarHidden()
{
    // Hiding only makes the handle clear; the bar itself keeps its place.
    return messageBar(Palette::kClear, {}, kBarHiddenHandleHeight);
}

}
