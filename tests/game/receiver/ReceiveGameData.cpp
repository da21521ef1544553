// Serves the game-data pipe as the companion does, for tests that need the receiver in a process of
// its own: every accepted snapshot goes to standard output as one compact JSON line. Ends when
// standard input closes.
//
//   pbz_receiver [PIPE_NAME]     (default: this user's pipe)

#include "game/pbz/PbzGameDataReceiver.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    lumiaro::PbzGameDataReceiver receiver(arguments.size() > 1 ? arguments.at(1)
                                                               : lumiaro::pbzPipeNameForUser());
    QObject::connect(&receiver, &lumiaro::PbzGameDataReceiver::pbzJsonReceived, &application,
                     [](const QJsonObject& json) {
                         const QByteArray line = QJsonDocument(json).toJson(QJsonDocument::Compact);
                         std::fwrite(line.constData(), 1, line.size(), stdout);
                         std::fputc('\n', stdout);
                         std::fflush(stdout);
                     });

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte = 0;
        if (std::fread(&byte, 1, 1, stdin) != 1)
            application.quit();
    });

    receiver.advanceGeneration();
    receiver.start();
    const int status = application.exec();
    receiver.stop();
    return status;
}
