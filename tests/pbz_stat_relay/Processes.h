#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace pbz_test {

/// A child process whose standard output is read line by line. Killed when it goes.
class LineProcess {
public:
    LineProcess(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    virtual ~LineProcess();

    /// The next line of output without its line feed; empty when none came within `timeoutMs`.
    std::optional<QByteArray> nextLine(int timeoutMs);
    /// Ends the process at once, as a crash would.
    void kill();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

/// The game, with the module's folder on its search path.
class GameProcess : public LineProcess {
public:
    explicit GameProcess(
        const QStringList& extraArguments = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    /// Runs one line of Lua on the game's script thread and gives what it printed, trimmed.
    QString run(const QString& chunk);
    QString status() { return run(QStringLiteral("print(PBZGameDataStatus())")); }
    /// Waits up to `timeoutMs` for the status text to begin with `expected`; the last one read.
    QString waitForStatus(const QString& expected, int timeoutMs = 5000);
};

/// The companion's receiver in a process of its own; prints every accepted snapshot.
class ReceiverProcess : public LineProcess {
public:
    /// On `pipeName`, or on the user's own pipe when it is empty.
    explicit ReceiverProcess(const QString& pipeName);
};

/// The module's folder.
QString moduleFolder();

/// A snapshot line of the game-data schema for stream `stream`, sampled now.
QByteArray snapshotLine(const QString& stream, qint64 seq);

}
