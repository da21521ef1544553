#include "vision/views/PlaybackStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace PlaybackStyle {
namespace {

const char kPanelSheet[] = R"(
#playbackEvaluationPanel { background: @panel; border-radius: %1px; }
#playbackSectionContent, #playbackSectionViewport { background: transparent; }
QScrollArea#playbackSectionScroll { background: transparent; border: none; }
QWidget[replayCard="true"] { background: @card; border: 1px solid @rim; border-radius: %2px; }
QLabel { color: @text; background: transparent; border: none; }
QLabel[pathEmpty="true"] { color: @hint; }
QPushButton[replayButton="true"] { background: @button; color: @text; border: none;
    border-radius: %3px; }
QPushButton[replayButton="true"]:hover, QPushButton[replayButton="true"]:pressed {
    background: @buttonHover; }
QPushButton[replayButton="true"]:disabled { background: @buttonDisabled; color: @textDisabled; }
QPushButton#playbackClose { background: transparent; border: none; border-radius: 4px; }
QPushButton#playbackClose:hover { background: @closeHover; }
QPushButton#playbackClose:pressed { background: @closePressed; }
QLineEdit { background: @card; border: 1px solid @rim; border-radius: %3px; color: @text;
    padding-left: 12px; padding-right: 12px; }
QLineEdit:focus { border-color: @focus; }
QScrollBar:vertical { width: %4px; background: transparent; margin: 0; }
QScrollBar::handle:vertical { background: @handle; border-radius: %5px;
    min-height: %6px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)";

}

QString panel(int panelRadius, int cardRadius, int buttonRadius, int barWidth, int handleRadius,
              int handleMinHeight)
{
    return StyleSheet::withColours(QString::fromLatin1(kPanelSheet),
                                   {{"panel", Palette::kReplayPanelBg},
                                    {"card", Palette::kWhite},
                                    {"rim", Palette::kQuietRim},
                                    {"text", Palette::kInk},
                                    {"hint", Palette::kInkHint},
                                    {"button", Palette::kReplayButtonBg},
                                    {"buttonHover", Palette::kReplayButtonHoverBg},
                                    {"buttonDisabled", Palette::kReplayButtonDisabledBg},
                                    {"textDisabled", Palette::kButtonDisabledText},
                                    {"closeHover", Palette::kShadeFaint},
                                    {"closePressed", Palette::kReplayClosePressedBg},
                                    {"focus", Palette::kOrange},
                                    {"handle", Palette::kReplayScrollHandle}})
        .arg(panelRadius)
        .arg(cardRadius)
        .arg(buttonRadius)
        .arg(barWidth)
        .arg(handleRadius)
        .arg(handleMinHeight);
}

}
