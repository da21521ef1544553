#pragma once

#include <QString>

class QColor;
class QLabel;

namespace lumiaro::settings {

/// The look that every settings row shares: its rounded tint, its title and its description.
QString rowStyleSheet(const char* objectName, double scale);
void styleRowTitle(QLabel* title, double scale);
void styleRowDescription(QLabel* description, double scale);
/// A row's name in ink without a frame, where the row sets its own font.
QString rowNameStyleSheet();
/// A shortcut row: clear and square inside another row, else the rows' rounded tint.
QString shortcutRowStyleSheet(bool embedded, double scale);
/// A shortcut row's frameless text of `fontPixels`, its letters `spacing` pixels apart.
QString shortcutTextStyleSheet(const QColor& text, int fontPixels, const QString& spacing);
/// A shortcut row's clear button: hint-coloured text that takes the conflict's colour under the
/// pointer.
QString shortcutClearStyleSheet(int fontPixels);
/// A shortcut row's key box in `background`, rimmed in `border`, with corners of `radiusPixels`.
QString shortcutKeyAreaStyleSheet(const QColor& background, const QColor& border, int radiusPixels);
/// A guide page's frameless clear scroll area, its content clear too, with a thin handle.
QString guideScrollStyleSheet();
/// The height of `description`'s text wrapped at `width`, at least 1 wide.
int wrappedHeight(const QLabel* description, int width);

}
