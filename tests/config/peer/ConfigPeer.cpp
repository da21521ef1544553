// Starts the configuration layer the way the program does, for tests that need a second start:
//
//   config_peer set KEY VALUE    stores a string in the global store
//   config_peer get KEY          prints the global string, or "(none)"
//
// The layer's log lines go to stderr.

#include "core/config/QvstConfig.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QvstStore& store = QvstConfig::instance().globalStore();
    if (arguments.size() == 4 && arguments[1] == "set")
        return store.setString(arguments[2], arguments[3]) ? 0 : 1;
    if (arguments.size() == 3 && arguments[1] == "get") {
        std::printf("%s\n",
                    store.getString(arguments[2], QStringLiteral("(none)")).toUtf8().constData());
        return 0;
    }
    return 2;
}
