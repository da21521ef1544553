#pragma once

#include <QColor>
#include <QString>

/// Style sheet text made from the palette, so that no sheet spells a colour of its own.
namespace StyleSheet {

/// The colour as style sheets and rich text read it, exactly, its opacity included.
QString colour(const QColor& colour);

/// A clear background with `declarations`: the whole sheet, or the rule for `selector` when one
/// is given.
QString clear(const QString& selector = {}, const QString& declarations = {});

/// A button that shows only its pictures: clear and frameless, and clear while pressed too.
QString pictureButton(const QString& selector = QStringLiteral("QPushButton"),
                      const QString& declarations = {});

/// Text in the colour over a clear background: a label's whole sheet.
QString label(const QColor& text);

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

/// A radius in pixels, for a sheet's `border-radius`.
QString radius(int pixels);

}
