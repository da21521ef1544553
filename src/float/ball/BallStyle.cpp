/*
 * Hands out style sheets as text, either fixed constants or templates filled in two steps: named
 * colours first, then the numbered sizes.
 */
#include "float/ball/BallStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace BallStyle {
namespace {

const QString kClear = QStringLiteral("background: transparent;");
// The type selector also matches subclasses of QWidget, so a panel with this sheet clears the
// widgets inside it too.
const QString kClearPanel = QStringLiteral("QWidget { background: transparent; border: none; }");

}

QString window()
{
    return QStringLiteral("background: transparent; border: none;");
}

QString expandedPanel()
{
    return kClearPanel;
}

QString avatarPanel()
{
    return kClearPanel;
}

QString avatarLabel()
{
    return kClear;
}

QString speakEffect()
{
    return kClear;
}

QString chatInput(int radiusPixels, int fontPixels, int padding, int bottomPadding)
{
    // The rules take hold only on a QTextEdit whose object name is chatInputEdit. The arg calls
    // fill the markers in rising order, and one call fills each place of %3: with a padding of 6
    // and a bottom padding of 8 the sheet says 6px 6px 8px 6px, for top, right, bottom and left.
    return StyleSheet::withColours(
               "QTextEdit#chatInputEdit {    background: @back;    border-radius: %1px;    "
               "border: none;    color: @text;    font-size: %2px;    padding: %3px %3px %4px "
               "%3px;    selection-background-color: @selection;}QTextEdit#chatInputEdit:focus "
               "{    border: 1px solid @focus;}",
               {{"back", Palette::kBallInputBg},
                {"text", Palette::kBallInputText},
                {"selection", Palette::kDarkFieldSelection},
                {"focus", Palette::kBallInputFocusRim}})
        .arg(radiusPixels)
        .arg(fontPixels)
        .arg(padding)
        .arg(bottomPadding);
}

QString sendButton(int hoverRadiusPixels)
{
    // Only the hover rule has a radius, as the clear button has no fill to round.
    return StyleSheet::withColours("QPushButton { background: transparent; border: none; }"
                                   "QPushButton:hover { background: @hover; "
                                   "border-radius: %1px; }",
                                   {{"hover", Palette::kBallSendHoverBg}})
        .arg(hoverRadiusPixels);
}

}
