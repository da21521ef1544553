#pragma once

#include <QImage>
#include <QString>

#include <filesystem>

class QWidget;

namespace tour {

/// Where the pictures go: LUMIARO_TOUR_OUT when it is set, else a folder of the test's own.
std::filesystem::path outputFolder();

/// How many clearly different colours a picture has, on a coarse grid; a blank or one-colour
/// picture has one or two.
int distinctColours(const QImage& picture);

/// Lets `window` finish drawing, then takes what the desktop shows of it, frame and all, and
/// saves it as `name`.png. The picture taken.
QImage shoot(const QWidget* window, const QString& name);

}
