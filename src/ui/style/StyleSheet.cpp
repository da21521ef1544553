/*
 * Builds Qt style sheet text and keeps no state. Results come in two forms: bare declarations,
 * such as those of `radius` and `label`, and whole rules with a selector and braces. Declarations
 * may be joined and passed into a function that builds a rule, but a rule must not go inside
 * another's braces. Backgrounds mostly pass through `fill`, while buttons with several states go
 * through `buttonSheet`, which calls `rule` for each state.
 */
#include "ui/style/StyleSheet.h"

#include "ui/style/Palette.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace StyleSheet {
namespace {

// Writes just the parts that are set, so an empty look yields no rule and the state keeps what the
// normal rule gave it. A hover look with a white background alone becomes `QPushButton:hover {
// background: #FFFFFF; }`.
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

// White at alpha 128 becomes `#80FFFFFF`, and opaque white `#FFFFFF`. An invalid colour would come
// out as opaque black, which is why optional colours are tested with `isValid` before they get
// here.
QString colour(const QColor& colour)
{
    // A sheet reads "#AARRGGBB" exactly, where rgba() rounds an opacity given as a fraction.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
}

QString rgba(const QColor& colour)
{
    // Inside rgba() an alpha of 1 reads as the fraction 1, which is fully opaque. The hex form
    // avoids that: white at alpha 1 gives `#01FFFFFF`.
    if (colour.alpha() <= 1)
        return StyleSheet::colour(colour);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QString fill(const QColor& background, const QString& selector, const QString& declarations)
{
    const QString rule = "background: " + colour(background) + ";"
                         + (declarations.isEmpty() ? QString() : " " + declarations);
    // Without a selector the text is bare declarations, which Qt applies to the widget and to its
    // children as well; a selector narrows that down.
    return selector.isEmpty() ? rule : selector + " { " + rule + " }";
}

QString clear(const QString& selector, const QString& declarations)
{
    return fill(Palette::kClear, selector, declarations);
}

QString frameless(const QString& selector)
{
    return clear(selector, "border: none;");
}

QString bareButton()
{
    return clear("QPushButton", "border: none; padding: 0; margin: 0;");
}

QString card(const QColor& background, int radiusPixels, const QString& selector)
{
    return fill(background, selector, radius(radiusPixels));
}

QString picture(const QString& resource, const QString& selector)
{
    // With all four cuts at 0 no border strips are split off, so the whole picture stretches over
    // the widget.
    const QString declaration = "border-image: url(" + resource + ") 0 0 0 0 stretch stretch;";
    return selector.isEmpty() ? declaration : selector + " { " + declaration + " }";
}

// The caller's declarations land in the normal rule after the border, so they can override it.
QString pictureButton(const QString& selector, const QString& declarations)
{
    return buttonSheet(
        selector,
        {.normal = {.background = Palette::kClear}, .pressed = {.background = Palette::kClear}},
        "border: none;" + (declarations.isEmpty() ? QString() : " " + declarations));
}

QString flushPictureButton()
{
    return pictureButton("QPushButton", "padding: 0;");
}

QString closeButton(int radiusPixels)
{
    // A radius of 0 or less leaves the declaration out and the corners square.
    return buttonSheet("QPushButton",
                       {.normal = {.background = Palette::kClear},
                        .hover = {.background = Palette::kShadeFaint},
                        .pressed = {.background = Palette::kShadeSoft}},
                       "border: none;"
                           + (radiusPixels > 0 ? " " + radius(radiusPixels) : QString()));
}

QString greyButton(int radiusPixels)
{
    // Hover and pressed share one background, so a press shows no further change. The ink set in
    // the normal rule carries over to both.
    return buttonSheet(
        "QPushButton",
        {.normal = {.background = Palette::kSettingsGreyButtonBg, .text = Palette::kInk},
         .hover = {.background = Palette::kSettingsGreyButtonHoverBg},
         .pressed = {.background = Palette::kSettingsGreyButtonHoverBg}},
        "border: none; " + radius(radiusPixels));
}

QString fadingLine(const QColor& middle)
{
    // The ends are the middle colour at alpha 0, so the line fades in opacity and keeps its hue:
    // `#E0E0E0` in the middle gives `#00E0E0E0` at both ends.
    const QString edge = colour(Palette::withAlpha(middle, 0));
    return QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0,  stop:0 %1,  "
                          "stop:0.5 %2,  stop:1 %1);")
        .arg(edge, colour(middle));
}

QString ruledRow(const QColor& rule)
{
    return "background:transparent;border-bottom:1px solid;border-bottom-color:" + colour(rule)
           + ";";
}

QString label(const QColor& text)
{
    return "color: " + colour(text) + "; background: " + colour(Palette::kClear) + ";";
}

QString label(const QColor& text, int fontPixels)
{
    // Works by putting a declaration in front, which is possible because the shorter overload
    // returns no selector or braces.
    return QString("font-size: %1px; ").arg(fontPixels) + label(text);
}

QString framelessLabel(const QColor& text, const QString& selector)
{
    return clear(selector, "border: none; color: " + colour(text) + ";");
}

QString clearScrollArea()
{
    // The second selector reaches the content widget, which lies two levels down because the
    // viewport sits between it and the scroll area.
    return clear("QScrollArea") + clear("QScrollArea > QWidget > QWidget");
}

QString scrollArea(const ScrollBarLook& bar)
{
    const QString track = colour(Palette::kClear);
    const QString area =
        bar.area ? "QScrollArea { background: " + track + "; border: none; }" : QString();
    // A hidden bar shrinks to zero size in both directions and ignores the width, radius and
    // handle colours of the look; the area rule still applies.
    if (bar.hidden)
        return area
               + withColours("QScrollBar:vertical, QScrollBar:horizontal"
                             " { width: 0; height: 0; background: @track; border: none; }"
                             "QScrollBar::handle:vertical, QScrollBar::handle:horizontal"
                             " { width: 0; height: 0; background: @track; }"
                             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                             " { height: 0; }"
                             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical,"
                             " QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"
                             " { background: @track; }",
                             {{"track", Palette::kClear}});
    // Styles the vertical bar alone. The zero-height line rules remove the arrow buttons, and the
    // page rules clear the track on either side of the handle.
    return area
           + QString("QScrollBar:vertical { background: %1; width: %2px; margin: 0; }")
                 .arg(track)
                 .arg(bar.width)
           + QString("QScrollBar::handle:vertical { background: %1; border-radius: %2px; "
                     "min-height: %3px; }")
                 .arg(colour(bar.handle))
                 .arg(bar.handleRadius)
                 .arg(bar.handleMinHeight)
           + (bar.handleHover.isValid() ? "QScrollBar::handle:vertical:hover { background: "
                                              + colour(bar.handleHover) + "; }"
                                        : QString())
           + "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
           + "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: " + track
           + "; }";
}

QString buttonSheet(const QString& selector, const ButtonStates& states,
                    const QString& declarations)
{
    // The order matters: a pressed button is usually hovered too, both rules weigh the same, and
    // the later one wins. Put hover last and the pressed look would not show under the pointer.
    // The extra declarations go into the normal rule, from which the other states take them.
    return rule(selector, states.normal, declarations) + rule(selector + ":hover", states.hover, {})
           + rule(selector + ":pressed", states.pressed, {})
           + rule(selector + ":disabled", states.disabled, {});
}

QString withColours(QString sheet, std::initializer_list<std::pair<const char*, QColor>> colours)
{
    // Longest names first, so that no name is taken for the start of a longer one.
    std::vector<std::pair<QString, QColor>> named;
    for (const auto& [name, value] : colours)
        named.emplace_back(QLatin1Char('@') + QLatin1String(name), value);
    std::ranges::sort(named, std::greater{}, [](const auto& entry) { return entry.first.size(); });
    // With `@line` and `@lineHover`, replacing the short name first would leave a colour followed
    // by a stray `Hover`. Names are passed without the `@`, and a token in the sheet that has no
    // entry stays as it is.
    for (const auto& [token, value] : named)
        sheet.replace(token, colour(value));
    return sheet;
}

QString radius(int pixels)
{
    return QString("border-radius: %1px;").arg(pixels);
}

QString border(int pixels, const QColor& colour)
{
    // The parameter hides the function of the same name, hence the qualified call.
    return QString("border: %1px solid %2;").arg(pixels).arg(StyleSheet::colour(colour));
}

}
