#include "float/menu/MenuStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace MenuStyle {

QString speech()
{
    return "QLabel { " + StyleSheet::label(Palette::kWhite) + " }";
}

QString playButton()
{
    return StyleSheet::withColours(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @top, "
        "stop:1 @bottom); border: none; border-radius: 4px; color: @text; padding: 0px; "
        "}QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
        "@hoverTop, stop:1 @hoverBottom); }",
        {{"top", Palette::kPlayButtonTop},
         {"bottom", Palette::kPlayButtonBottom},
         {"hoverTop", Palette::kPlayButtonHoverTop},
         {"hoverBottom", Palette::kPlayButtonHoverBottom},
         {"text", Palette::kWhite}});
}

QString hotkeyBadge()
{
    return StyleSheet::withColours(
        "QLabel { color: @text; border: 1px solid @text; border-radius: 3px; background: "
        "transparent; }",
        {{"text", Palette::kWhite}});
}

}
