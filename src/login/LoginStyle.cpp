#include "login/LoginStyle.h"

#include "ui/strips/StripStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace LoginStyle {
namespace {

// The caption buttons' red, softened to these opacities under the pointer and while pressed.
constexpr int kCloseHoverAlpha = 178;
constexpr int kClosePressedAlpha = 229;

QString captionFrame(int radius)
{
    return "border: none; " + StyleSheet::radius(radius) + " padding: 0px;";
}

}

QString supportGames(int alpha)
{
    return "color: " + StyleSheet::colour(Palette::withAlpha(Palette::kWhite, alpha)) + ";";
}

QString webLoading()
{
    return QStringLiteral("QLabel { background: %1; color: %2; }")
        .arg(StyleSheet::colour(Palette::kWhite), StyleSheet::colour(Palette::kInkSoft));
}

QString page()
{
    using StripStyle::Tint;
    return QString("#LoginWindow { background-color: %1; }"
                   "#loginWidget { background-color: transparent; }"
                   "#labelAgreement { color: %2; letter-spacing: 1.2px; }"
                   "#labelRemember { color: %2; letter-spacing: 0.8px; }")
               .arg(StyleSheet::colour(Palette::kBlack), StyleSheet::colour(Palette::kWhite))
           + StyleSheet::buttonSheet("#btnMinimize", StripStyle::captionStates(Tint::Grey),
                                     captionFrame(Radius::kTiny))
           + StyleSheet::buttonSheet("#btnClose", StripStyle::captionStates(Tint::Red),
                                     captionFrame(Radius::kTiny));
}

QString minimizeButton()
{
    return StyleSheet::buttonSheet("QPushButton", StripStyle::captionStates(StripStyle::Tint::Grey),
                                   captionFrame(Radius::kSmall));
}

QString closeButton()
{
    StyleSheet::ButtonStates states = StripStyle::captionStates(StripStyle::Tint::None);
    states.hover = {.background = Palette::withAlpha(Palette::kCaptionClose, kCloseHoverAlpha),
                    .text = Palette::kWhite};
    states.pressed = {.background = Palette::withAlpha(Palette::kCaptionClose, kClosePressedAlpha),
                      .text = Palette::kWhite};
    return StyleSheet::buttonSheet("QPushButton", states, captionFrame(Radius::kSmall));
}

}
