#include "login/LoginStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace LoginStyle {

QString supportGames(int alpha)
{
    return "color: " + StyleSheet::colour(Palette::withAlpha(Palette::kWhite, alpha)) + ";";
}

QString webLoading()
{
    return QStringLiteral("QLabel { background: %1; color: %2; }")
        .arg(StyleSheet::colour(Palette::kWhite), StyleSheet::colour(Palette::kInkSoft));
}

}
