#include "ui/style/StyleSheet.h"

#include "ui/style/Palette.h"

#include <QStringList>

namespace StyleSheet {
namespace {

QString rule(const QString& selector, const StateLook& look, const QString& declarations)
{
    QStringList parts;
    if (look.background.isValid())
        parts << "background: " + colour(look.background) + ";";
    if (look.text.isValid())
        parts << "color: " + colour(look.text) + ";";
    if (!look.picture.isEmpty())
        parts << "border-image: url(" + look.picture + ") 0 0 0 0 stretch stretch;";
    if (!declarations.isEmpty())
        parts << declarations;
    if (parts.isEmpty())
        return {};
    return selector + " { " + parts.join(' ') + " }";
}

}

QString colour(const QColor& colour)
{
    // A sheet reads "#AARRGGBB" exactly, where rgba() rounds an opacity given as a fraction.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

QString clear(const QString& selector, const QString& declarations)
{
    const QString rule = "background: " + colour(Palette::kClear) + ";"
                         + (declarations.isEmpty() ? QString() : " " + declarations);
    return selector.isEmpty() ? rule : selector + " { " + rule + " }";
}

QString pictureButton(const QString& selector, const QString& declarations)
{
    return buttonSheet(
        selector,
        {.normal = {.background = Palette::kClear}, .pressed = {.background = Palette::kClear}},
        "border: none;" + (declarations.isEmpty() ? QString() : " " + declarations));
}

QString label(const QColor& text)
{
    return "color: " + colour(text) + "; background: " + colour(Palette::kClear) + ";";
}

QString buttonSheet(const QString& selector, const ButtonStates& states,
                    const QString& declarations)
{
    return rule(selector, states.normal, declarations) + rule(selector + ":hover", states.hover, {})
           + rule(selector + ":pressed", states.pressed, {})
           + rule(selector + ":disabled", states.disabled, {});
}

QString radius(int pixels)
{
    return QString("border-radius: %1px;").arg(pixels);
}

}
