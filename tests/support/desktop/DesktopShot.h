#pragma once

#include <QImage>
#include <QString>

namespace test {

/// The whole desktop as the compositor shows it, once it has had the time to draw what the
/// program just painted.
QImage grabDesktop();

/// Saves `grabDesktop()` as `name` in the folder a walk through the screens asks for
/// (LUMIARO_SCREENSHOT_DIR); nothing, and no wait, when none is asked for. True when nothing was
/// asked or the picture was saved.
bool saveDesktopShot(const QString& name);

}
