// Starts the configuration layer the way the program does, for tests that need a second start:
//
//   config_peer set KEY VALUE    stores a string in the global store
//   config_peer get KEY          prints the global string, or "(none)"
//
// The layer's log lines go to stderr when it ends.

#include "core/config/QvstConfig.h"
#include "sdk/trovik/TrovikLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// The program's logger, writing plain text into a folder that is printed and removed at the end.
class LogToStderr {
public:
    LogToStderr()
    {
        QDir(m_folder.path()).mkpath("config");
        m_logger.setTrovikLogger(
            {m_folder.path().toStdString(), (m_folder.path() + "/config").toStdString(), "peer"});
    }
    ~LogToStderr()
    {
        m_logger.flushLog(true);
        std::cerr << std::ifstream(m_logger.currentFile()).rdbuf();
    }

private:
    QTemporaryDir m_folder;
    Trovik::TrovikLoggerProxy& m_logger = Trovik::TrovikLoggerProxy::defaultProxy();
};

int run(const QStringList& arguments)
{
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

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    LogToStderr log;
    return run(application.arguments());
}
