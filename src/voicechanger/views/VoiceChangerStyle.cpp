/*
 * Builds Qt style sheet strings and returns them; it touches no widget and keeps no state. Where a
 * sheet needs both palette colours and sizes, StyleSheet::withColours fills the `@name` places
 * first and QString::arg then fills the numbered ones. Sizes are fixed into the text, so a caller
 * whose control changes size has to build the sheet again and set it anew.
 */
#include "voicechanger/views/VoiceChangerStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace VoiceChangerStyle {
namespace {

// Runs from left to right, as x goes from 0 to 1 while y stays 0. Both colours go into one arg()
// call, which fills its places in a single pass and does not search the inserted text.
QString gradient(const QColor& from, const QColor& to)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
        .arg(StyleSheet::colour(from), StyleSheet::colour(to));
}

}

QString actionButton(int radiusPixels, const ActionGradients& gradients)
{
    // The radius fills %1, then the three-string arg() takes the lowest places left, %2 to %4, so
    // the gradients must stay in the order normal, hover, pressed.
    return StyleSheet::withColours("QPushButton { color: @text; border: none; border-radius: %1px;"
                                   " background: %2; }"
                                   "QPushButton:hover { background: %3; }"
                                   "QPushButton:pressed { background: %4; }",
                                   {{"text", Palette::kWhite}})
        .arg(radiusPixels)
        .arg(gradient(gradients.from, gradients.to),
             gradient(gradients.hoverFrom, gradients.hoverTo),
             gradient(gradients.pressedFrom, gradients.pressedTo));
}

QString voiceCard(const QString& picture, int radiusPixels)
{
    return QStringLiteral("QPushButton { border-image: url(%1); border-radius: %2px; }")
        .arg(picture)
        .arg(radiusPixels);
}

QString tab()
{
    return StyleSheet::withColours(
        "background: @back; border-radius: 4px; color: @text;",
        {{"back", Palette::kVoicePreviewTabBg}, {"text", Palette::kInk}});
}

QString volumeSlider(int groovePixels, int handlePixels)
{
    // A groove of 4 and a handle of 12 give a groove radius of 2, a handle margin of -(12 - 4) / 2
    // = -4 and a handle radius of 6. The negative margin lets the handle stand out above and below
    // the groove, and half its side as radius makes it round.
    return StyleSheet::withColours(
               "QSlider::groove:horizontal { height: %1px; background: @groove;"
               " border-radius: %2px; }"
               "QSlider::sub-page:horizontal { background: @slider; border-radius: %2px; }"
               "QSlider::handle:horizontal { background: @slider; width: %3px;"
               " height: %3px; margin: -%4px 0; border-radius: %5px; }",
               {{"groove", Palette::kWhite}, {"slider", Palette::kVoicePreviewSlider}})
        .arg(groovePixels)
        .arg(groovePixels / 2)
        .arg(handlePixels)
        .arg((handlePixels - groovePixels) / 2)
        .arg(handlePixels / 2);
}

QString successConfirm(int radiusPixels, int paddingLeft)
{
    return StyleSheet::withColours(
               "QPushButton { color: @text; border: none; border-radius: %1px; padding-left: %2px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @top, stop:1 @bottom); "
               "}"
               "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 @hoverTop, stop:1 @hoverBottom); }"
               "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
               " stop:0 @pressedTop, stop:1 @pressedBottom); }",
               {{"text", Palette::kInkMuted},
                {"top", Palette::kVoiceSuccessConfirmTop},
                {"bottom", Palette::kVoiceSuccessConfirmBottom},
                {"hoverTop", Palette::kVoiceSuccessConfirmHoverTop},
                {"hoverBottom", Palette::kVoiceSuccessConfirmHoverBottom},
                {"pressedTop", Palette::kVoiceSuccessConfirmPressedTop},
                {"pressedBottom", Palette::kVoiceSuccessConfirmPressedBottom}})
        .arg(radiusPixels)
        .arg(paddingLeft);
}

QString successBody(int fontPixels)
{
    // The size needs its closing semicolon, since the label's declarations are appended straight
    // to it.
    return QStringLiteral("font-size: %1px; ").arg(fontPixels)
           + StyleSheet::label(Palette::kInkMuted);
}

QString previewGrid()
{
    return StyleSheet::clear("QScrollArea")
           + StyleSheet::scrollArea(
               {.handle = Palette::kScrollHandle, .width = 4, .handleRadius = 2, .area = false});
}

}
