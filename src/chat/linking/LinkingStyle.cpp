/*
 * Builds the linking controls' style sheets from templates in two passes: palette colours replace
 * the names marked with @, then `arg` puts pixel numbers into the numbered places. The functions
 * keep no state, so a new size means asking for the sheet again and setting it again.
 */
#include "chat/linking/LinkingStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace LinkingStyle {
namespace {

QString hintText(const QColor& text, int fontPixels)
{
    // A sheet without a selector reaches the widget it is set on and that widget's children.
    return StyleSheet::withColours("color: @text;font-size: %1px;background: transparent;",
                                   {{"text", text}})
        .arg(fontPixels);
}

}

QString statusText(int fontPixels)
{
    return hintText(Palette::kInkMuted, fontPixels);
}

QString dialogHint(int fontPixels)
{
    return hintText(Palette::kInkHint, fontPixels);
}

QString stepCard(int radiusPixels)
{
    // The selector needs the object name that `BotStepCard` gives itself. Bound to that name, the
    // rim and ground do not spread to the labels inside the card.
    return StyleSheet::withColours(
               "QWidget#botStepCard {  background: @back;  "
               "border-radius: %1px;  border: 1px solid @rim;}",
               {{"back", Palette::kLinkingStepCardBg}, {"rim", Palette::kLinkingStepCardRim}})
        .arg(radiusPixels);
}

QString qrImage()
{
    // Matches only a label named `qrCodeImage`, the name `BotQrCodeCard` sets on its image.
    return StyleSheet::withColours(
        "QLabel#qrCodeImage {  background: @back;  border: 1px solid @rim;}",
        {{"back", Palette::kWhite}, {"rim", Palette::kLinkingQrRim}});
}

QString identityLine()
{
    return StyleSheet::withColours(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0,  stop:0 @edge, "
        "stop:0.5529 @middle, stop:1 @edge);",
        {{"edge", Palette::kLinkingLineEdge}, {"middle", Palette::kLinkingLineMiddle}});
}

QString identityCodeButton(int rimPixels, int radiusPixels)
{
    // `arg` fills the lowest numbered place first, so the rim must come before the radius: 1 and 8
    // give a border of 1px and corners of 8px.
    return StyleSheet::withColours(
               "QPushButton {  background: @back;  color: @text;  "
               "border: %1px solid @rim;  border-radius: %2px;}QPushButton:hover { "
               "background: @hover; }",
               {{"back", Palette::kLinkingCodeButtonBg},
                {"text", Palette::kLinkingCodeButtonText},
                {"rim", Palette::kChosenOrange},
                {"hover", Palette::kLinkingCodeButtonHoverBg}})
        .arg(rimPixels)
        .arg(radiusPixels);
}

QString identityCodeStrip()
{
    return StyleSheet::withColours(
        "QWidget#identityCodeStrip {  background: qlineargradient(x1:0, y1:0, x2:1, y2:0,    "
        "stop:0 @edge, stop:0.52 @middle, stop:1 @edge);}",
        {{"edge", Palette::kLinkingCodeStripEdge}, {"middle", Palette::kLinkingCodeStripMiddle}});
}

QString stepLine()
{
    return StyleSheet::fill(Palette::kLinkingStepLine, {}, "border: none;");
}

}
