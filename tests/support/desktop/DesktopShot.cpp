#include "support/desktop/DesktopShot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

/// The compositor draws a window's new picture in its own time and tells no client when it has:
/// the one wait of the screenshots that no condition can stand in for.
constexpr int kCompositorMs = 300;

}

namespace test {

QImage grabDesktop()
{
    QTest::qWait(kCompositorMs); // The compositor tells nobody when it has drawn.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool saveDesktopShot(const QString& name)
{
    const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return true;
    return grabDesktop().save(QDir(QString::fromUtf8(folder)).filePath(name));
}

}
