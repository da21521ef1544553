/*
 * Starts the game and the receiver as child processes and talks to them through their standard
 * streams. A chunk goes to the game's input, and its output lines are collected up to the
 * "--end--" mark, so one answer must be read before the next chunk is sent. Status polling is
 * built on that exchange, while the receiver's output is read directly, line by line.
 */
#include "Processes.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace pbz_test {

LineProcess::LineProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    // Keeps error output apart, so that it cannot mix with the lines nextLine returns and a test
    // can read it by itself.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, arguments);
    m_process.waitForStarted();
}

LineProcess::~LineProcess()
{
    kill();
}

void LineProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits for the exit, so that the state is NotRunning on return and a second kill does
    // nothing.
    m_process.waitForFinished();
}

std::optional<QByteArray> LineProcess::nextLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Buffered lines are looked for first, so one that already came is returned even after the
    // process ended or the time ran out.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return std::nullopt;
        // The floor of 1 keeps a negative value, which Qt takes as no limit, from reaching the
        // wait.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    QByteArray line = m_process.readLine();
    line.chop(line.endsWith('\n') ? 1 : 0);
    return line;
}

GameProcess::GameProcess(const QStringList& extraArguments, const QProcessEnvironment& environment)
    : LineProcess(QStringLiteral(PBZ_GAME),
                  QStringList{QStringLiteral("--modules"), moduleFolder()} + extraArguments,
                  environment)
{
}

QString GameProcess::run(const QString& chunk)
{
    // The chunk must not contain a line feed: the game would answer each part with its own end
    // mark, and the next call would read a leftover answer.
    process().write(chunk.toUtf8() + '\n');
    QStringList output;
    // The ten seconds apply to each output line, not to the whole chunk.
    while (const auto line = nextLine(10000)) {
        if (*line == "--end--")
            return output.join('\n').trimmed();
        output << QString::fromUtf8(*line);
    }
    return QStringLiteral("(no answer) ") + output.join('\n');
}

QString GameProcess::waitForStatus(const QString& expected, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QString last = status();
    while (!last.startsWith(expected) && !deadline.hasExpired()) {
        QThread::msleep(20); // The process answers in its own time: asked again until it says so.
        last = status();
    }
    return last;
}

ReceiverProcess::ReceiverProcess(const QString& pipeName)
    : LineProcess(QStringLiteral(PBZ_RECEIVER),
                  pipeName.isEmpty() ? QStringList{} : QStringList{pipeName})
{
}

QString moduleFolder()
{
    return QFileInfo(QStringLiteral(PBZ_MODULE)).absolutePath();
}

QByteArray snapshotLine(const QString& stream, qint64 seq)
{
    const QJsonObject snapshot{
        {"protocol", "pbz.game-data"},
        {"version", 1},
        {"type", "snapshot"},
        {"game_id", "5"},
        {"stream_id", stream},
        {"seq", seq},
        {"sampled_at_s", QDateTime::currentSecsSinceEpoch()},
        {"state", "ok"},
    };
    // Compact form writes no line feeds, so the one added here is the only one and ends the line.
    return QJsonDocument(snapshot).toJson(QJsonDocument::Compact) + '\n';
}

}
