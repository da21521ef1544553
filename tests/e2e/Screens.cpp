#include "Screens.h"

#include "support/TestFolders.h"
#include "support/server/Wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace tour {

std::filesystem::path outputFolder()
{
    const QByteArray chosen = qgetenv("LUMIARO_TOUR_OUT");
    std::filesystem::path folder = chosen.isEmpty() ? testing_support::privateRoot() / "screenshots"
                                                    : std::filesystem::path(chosen.toStdString());
    std::filesystem::create_directories(folder);
    return folder;
}

int distinctColours(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QImage small = picture.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            // Drop the low bits so that gradients and antialiasing count once per shade.
            colours.insert(small.pixel(x, y) & 0xF0F0F0u);
        }
    return int(colours.size());
}

QImage shoot(const QWidget* window, const QString& name)
{
    // Animations of a page that has just opened take up to half a second.
    test::runEventsFor(std::chrono::milliseconds(900));
    const QRect frame = window->frameGeometry();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QImage picture =
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    picture.save(QString::fromStdString((outputFolder() / (name.toStdString() + ".png")).string()));
    return picture;
}

}
