#pragma once

#include <QString>

class QLabel;

namespace lumiaro::settings {

/// The look that every settings row shares: its rounded tint, its title and its description.
QString rowStyleSheet(const char* objectName, double scale);
void styleRowTitle(QLabel* title, double scale);
void styleRowDescription(QLabel* description, double scale);
/// The height of `description`'s text wrapped at `width`, at least 1 wide.
int wrappedHeight(const QLabel* description, int width);

}
