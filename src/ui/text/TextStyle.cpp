/*
 * Builds a label's sheet from the shared style sheet helpers.
 */
#include "ui/text/TextStyle.h"

#include "ui/style/StyleSheet.h"

namespace TextStyle {

QString clearLabel(const QColor& color)
{
    return StyleSheet::clear("QLabel", "border: none; color: " + StyleSheet::colour(color) + ";");
}

}
