/*
 * Builds Qt style sheet strings from palette colours and resource paths; the builders keep nothing
 * between calls, so a caller may ask for a sheet again at any time. Several controls share one
 * transparent sheet, and the launcher choice's two picture buttons share a helper that fills in
 * their images and text colour.
 */
#include "chat/mainpage/games/GamesStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace GamesStyle {
namespace {

// A bare declaration without a selector, so it holds for the widget that gets it and for the
// widgets inside it.
const QString kClear = QStringLiteral("background: transparent;");

// `disabled` is a whole extra rule, not a colour, and is put at the end unchanged; left out, no
// rule for the disabled state is added.
QString launcherPictureButton(const QString& colour, const char* normal, const char* hover,
                              const QString& disabled = {})
{
    // One arg() call replaces the four markers in a single pass, so a percent sign inside an
    // inserted text is not taken for a marker.
    return QStringLiteral("QPushButton {  border: none;  padding: 0;  border-image: url(%1);  "
                          "color: %2;}QPushButton:hover { border-image: url(%3); }%4")
        .arg(QString::fromLatin1(normal), colour, QString::fromLatin1(hover), disabled);
}

}

QString launcherPlainButton()
{
    return QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }");
}

QString launcherSlotRow()
{
    return kClear;
}

QString launcherCancel()
{
    return launcherPictureButton(StyleSheet::colour(Palette::kLauncherCancelText),
                                 ":/Lumiaro/resources/icon_launcher_cancel_normal.png",
                                 ":/Lumiaro/resources/icon_launcher_cancel_hover.png");
}

QString launcherConfirm()
{
    // The extra rule changes only the text colour: the normal picture stays, and the :disabled
    // selector is more specific than the plain one, so its colour wins.
    return launcherPictureButton(
        StyleSheet::colour(Palette::kWhite), ":/Lumiaro/resources/icon_launcher_confirm_normal.png",
        ":/Lumiaro/resources/icon_launcher_confirm_hover.png",
        "QPushButton:disabled { color: " + StyleSheet::colour(Palette::kLauncherConfirmDisabledText)
            + "; }");
}

QString launcherSlotName()
{
    return "QPushButton {  border: none;  background: transparent;  color: "
           + StyleSheet::colour(Palette::kInk) + ";}";
}

QString cardButtons()
{
    return kClear;
}

QString cardGameButton()
{
    return QStringLiteral("QPushButton {  background: transparent;  border: "
                          "none;  padding: 0px;}");
}

QString cardRetry()
{
    return QStringLiteral("QPushButton {  background: transparent;  border: none;  padding: 0px;}"
                          "QPushButton:hover {  background: transparent;}"
                          "QPushButton:pressed {  background: transparent;}");
}

QString cardMoreContent()
{
    return kClear;
}

QString cardMoreCaption()
{
    return kClear;
}

QString cardMoreIcon()
{
    return kClear;
}

QString cardGameName()
{
    return "QLabel { background: transparent; color: "
           + StyleSheet::colour(Palette::kChatCardCaption) + "; }";
}

QString morePanelFallback()
{
    return "QLabel { background: " + StyleSheet::colour(Palette::kMoreGamesPanelFallback)
           + "; border-radius: 20px; }";
}

QString moreScrollArea()
{
    // The handle's radius is half its width, 3 of 6, which makes its ends fully round.
    return StyleSheet::scrollArea({.handle = Palette::kScrollHandleDeep,
                                   .width = 6,
                                   .handleRadius = 3,
                                   .handleMinHeight = 30,
                                   .handleHover = Palette::kMoreGamesScrollHandleHover});
}

QString moreViewport()
{
    return kClear;
}

QString moreGrid()
{
    return kClear;
}

QString moreTitle()
{
    return kClear;
}

QString moreFooter()
{
    return QStringLiteral("background: transparent; color: %1;")
        .arg(StyleSheet::colour(Palette::kInk));
}

QString moreItem()
{
    return QStringLiteral("QPushButton { background: transparent; border: none; "
                          "padding: 0; }QPushButton:hover { background: transparent; }");
}

QString moreItemIcon()
{
    return kClear;
}

}
