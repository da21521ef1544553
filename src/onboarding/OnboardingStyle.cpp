#include "onboarding/OnboardingStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace OnboardingStyle {

QString cardHoverRim(int fillAlpha, int rimPixels, int rimAlpha, int radiusPixels)
{
    return QStringLiteral("background: %1; border: %2px solid %3; border-radius: %4px;")
        .arg(StyleSheet::colour(Palette::withAlpha(Palette::kWhite, fillAlpha)))
        .arg(rimPixels)
        .arg(StyleSheet::colour(Palette::withAlpha(Palette::kGold, rimAlpha)))
        .arg(radiusPixels);
}

}
