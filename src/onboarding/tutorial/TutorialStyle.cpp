#include "onboarding/tutorial/TutorialStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace TutorialStyle {

QString skipButton(int shadeAlpha, int hoveredShadeAlpha)
{
    return StyleSheet::buttonSheet(
        "QPushButton#pvSkipButton",
        {.normal = {.background = Palette::withAlpha(Palette::kBlack, shadeAlpha),
                    .text = Palette::kWhite},
         .hover = {.background = Palette::withAlpha(Palette::kBlack, hoveredShadeAlpha)}},
        "border: none; " + StyleSheet::radius(Radius::kTiny));
}

}
