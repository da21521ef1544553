// A file manager's icon view as the desktop has one: a desktop-type window of another program.
// Prints its window's number, then lives until its input closes.
#include "platform/desktop/DesktopLayer.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget icons;
    icons.setWindowFlags(Qt::FramelessWindowHint);
    icons.setStyleSheet(QStringLiteral("background: #203050;"));
    icons.resize(400, 300);
    icons.winId();
    platform::makePartOfDesktop(*icons.windowHandle(), platform::desktopTree().desktop);
    icons.show();
    std::printf("%llu\n",
                static_cast<unsigned long long>(platform::windowHandle(*icons.windowHandle())));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    return app.exec();
}
