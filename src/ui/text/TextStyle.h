#pragma once

#include <QColor>
#include <QString>

/// Style sheets of the text widgets, one builder for each control's sheet.
namespace TextStyle {

/// A clear, frameless label whose text is `color`.
QString clearLabel(const QColor& color);

}
