// Starts the shared web engine and ends the way the program does, for the test of the order in
// which the exit ends the engine. The folder of the engine's plug-in is the one argument.
#include "ui/web/SharedWebEngine.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

namespace {

/// Added before the engine starts, so it runs after the engine has ended (the application's
/// routines run newest first): the engine's profile must be gone by then, not left for the
/// application object to delete among its children afterwards.
void checkProfileEnded()
{
    for (const QObject* child : QCoreApplication::instance()->children())
        if (qstrcmp(child->metaObject()->className(), "QWebEngineProfile") == 0) {
            std::fputs("the engine's profile outlived the engine\n", stderr);
            ::_exit(3);
        }
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc > 1)
        QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));
    qAddPostRoutine(checkProfileEnded);
    return sharedWebEngine() ? 0 : 2;
}
