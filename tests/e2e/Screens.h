#pragma once

#include <QImage>
#include <QString>

#include <filesystem>

namespace tour {

/// Where the pictures go: LUMIARO_TOUR_OUT when it is set, else a folder of the test's own.
std::filesystem::path outputFolder();

/// How many clearly different colours a picture has, on a coarse grid; a blank or one-colour
/// picture has one or two.
int distinctColours(const QImage& picture);

/// True for a pixel so dark that it can only be an unpainted, uncomposited surface.
bool looksBlack(QRgb pixel);

/// Lets the program finish drawing, then takes the whole screen as the user sees it through the
/// compositor and saves it as `name`.png. The picture taken; null when the grab failed.
QImage shoot(const QString& name);

}
