#pragma once

#include <QImage>
#include <QString>

class RealPointer;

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

/// The newcomer's tutorial over the chat page, passed as a user passes it: each click on the mask
/// shows the next step and a click on the last closes it, after which it never comes again for
/// this user. Waits a moment for the mask to come, and returns at once when it does not. With a
/// `shotName`, each step is kept as `shotName`-N.png. False when the mask did not go.
bool passTheNoviceTutorial(RealPointer& pointer, const QString& shotName = {});

}
