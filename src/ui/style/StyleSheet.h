#pragma once

#include <QColor>
#include <QString>

#include <initializer_list>
#include <utility>

/// Style sheet text made from the palette, so that no sheet spells a colour of its own.
namespace StyleSheet {

/// The colour as style sheets and rich text read it, exactly, its opacity included.
QString colour(const QColor& colour);

/// The colour as `rgba(r, g, b, a)` with its opacity in whole steps, exactly as a sheet reads it
/// back; an opacity of 0 or 1, which a sheet would take for a fraction, is written as `colour`
/// writes it.
QString rgba(const QColor& colour);

/// A background of the colour with `declarations`: the whole sheet, or the rule for `selector`
/// when one is given.
QString fill(const QColor& background, const QString& selector = {},
             const QString& declarations = {});

/// A clear background with `declarations`: the whole sheet, or the rule for `selector` when one
/// is given.
QString clear(const QString& selector = {}, const QString& declarations = {});

/// A clear background without a frame: the whole sheet, or the rule for `selector` when one is
/// given.
QString frameless(const QString& selector = {});

/// A clear frameless button whose content reaches its edges, without padding or margin.
QString bareButton();

/// A card: a background of the colour with rounded corners, as `fill` writes it.
QString card(const QColor& background, int radiusPixels, const QString& selector = {});

/// A picture stretched over the whole widget, by its resource name: the whole sheet, or the rule
/// for `selector` when one is given.
QString picture(const QString& resource, const QString& selector = {});

/// A button that shows only its pictures: clear and frameless, and clear while pressed too.
QString pictureButton(const QString& selector = QStringLiteral("QPushButton"),
                      const QString& declarations = {});

/// A button that shows only its pictures, as `pictureButton` writes it, its picture reaching its
/// edges without padding.
QString flushPictureButton();

/// A dialog's close button: its picture over a clear ground that shades faintly under the pointer
/// and more while pressed. A radius of 0 leaves the corners square.
QString closeButton(int radiusPixels = 0);

/// A grey button of the settings: ink over a faint shade that deepens under the pointer and
/// while pressed.
QString greyButton(int radiusPixels);

/// A horizontal line that is the colour at its middle and fades out towards both ends: a
/// widget's whole sheet.
QString fadingLine(const QColor& middle);

/// A clear row of a list with a line of the colour under it: a widget's whole sheet.
QString ruledRow(const QColor& rule);

/// Text in the colour over a clear background: a label's whole sheet.
QString label(const QColor& text);

/// Text of the size in the colour over a clear background: a label's whole sheet.
QString label(const QColor& text, int fontPixels);

/// Text in the colour over a clear background without a frame: the rule for `selector`.
QString framelessLabel(const QColor& text, const QString& selector = QStringLiteral("QLabel"));

/// A scroll area's vertical bar: a rounded handle over a clear track, without arrows.
struct ScrollBarLook {
    QColor handle;
    int width = 0;
    int handleRadius = 0;
    /// The shortest the handle gets; at 0 it shrinks with the share of the content on show.
    int handleMinHeight = 0;
    /// The handle under the pointer; an invalid colour keeps it as it is.
    QColor handleHover = {};
    /// Whether the sheet also makes the scroll area itself clear and frameless; without it the
    /// sheet styles only the bars, for a list view, for a bar's own sheet or beside an area's
    /// rules of its own.
    bool area = true;
    /// No bar at all: both the vertical and the horizontal bar take no room and show nothing, and
    /// the handle's colours and sizes go unused.
    bool hidden = false;
};

/// A clear scroll area over a clear content widget, its frame and bars as the style draws them:
/// the area's whole sheet.
QString clearScrollArea();

/// A frameless clear scroll area with the vertical bar `bar`: the area's whole sheet, or only the
/// bars' rules when the look leaves the area out.
QString scrollArea(const ScrollBarLook& bar);

/// What a control shows in one state. An invalid colour or an empty picture leaves the property
/// as the state below gives it.
struct StateLook {
    QColor background;
    QColor text;
    /// A picture stretched over the whole control, by its resource name.
    QString picture;
};

/// A button's look in each of its states.
struct ButtonStates {
    StateLook normal;
    StateLook hover;
    StateLook pressed;
    StateLook disabled;
};

/// The sheet that gives `selector` each state's look, `declarations` (borders, padding, a
/// picture) joining the normal one. Pressed wins over hover, and disabled over both.
QString buttonSheet(const QString& selector, const ButtonStates& states,
                    const QString& declarations = {});

/// A sheet written out with `@name` where a colour goes, each given its colour: for sheets long
/// enough that pieces joined around each colour would hide the rules.
QString withColours(QString sheet, std::initializer_list<std::pair<const char*, QColor>> colours);

/// A radius in pixels, for a sheet's `border-radius`.
QString radius(int pixels);

/// A solid border of the width in pixels and the colour, for a sheet's `border`.
QString border(int pixels, const QColor& colour);

}
