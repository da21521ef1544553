/*
 * Starts the built program as a child process in a fresh set of XDG folders and observes it from
 * outside, through its log files and its process state. A Profile turns its folders into
 * environment variables, the constructor hands these to the child, and the waiting methods poll
 * the log text or the process state until their patience runs out. Copies started in the same root
 * write to the same log folder, so counts add up over them.
 */
#include "RunningProgram.h"

#include "support/server/Paths.h"
#include "support/server/Wait.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace apptest {

Profile Profile::fresh()
{
    Profile profile;
    profile.root = test::scratchFolder();
    profile.runtime = profile.root / "runtime";
    for (const char* folder : {"config", "data", "cache", "state", "runtime"})
        std::filesystem::create_directories(profile.root / folder);
    // The XDG rules ask for a runtime folder that its owner alone can enter, so the rights of
    // group and others are taken away.
    std::filesystem::permissions(profile.runtime, std::filesystem::perms::owner_all);
    return profile;
}

QProcessEnvironment Profile::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const std::filesystem::path& path) {
        environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
    };
    set("XDG_CONFIG_HOME", root / "config");
    set("XDG_DATA_HOME", root / "data");
    set("XDG_CACHE_HOME", root / "cache");
    set("XDG_STATE_HOME", root / "state");
    set("XDG_RUNTIME_DIR", runtime);
    return environment;
}

QString Profile::log() const
{
    const QDir folder(QString::fromStdString(logFolder().string()));
    QString text;
    const QStringList files =
        folder.entryList({QStringLiteral("*.ledra")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is skipped and adds no text.
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

int Profile::count(const QString& part) const
{
    return int(log().count(part));
}

RunningProgram::RunningProgram(const Profile& profile, const QProcessEnvironment& extra)
    : m_profile(profile)
    , m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment environment = profile.environment();
    // Added last, so a name given in extra wins over the profile's value, which itself wins over
    // the inherited one.
    for (const QString& name : extra.keys())
        environment.insert(name, extra.value(name));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QString::fromStdString(programFile().string()), {});
    m_process->waitForStarted();
}

RunningProgram::~RunningProgram()
{
    if (running())
        killHard();
}

bool RunningProgram::waitForLog(const QString& part, int times, std::chrono::milliseconds patience)
{
    return test::waitUntil([&] { return m_profile.count(part) >= times; }, patience);
}

int RunningProgram::waitForExit(std::chrono::milliseconds patience)
{
    // The result -1 covers a timeout and also an end by a signal, such as the SIGKILL of
    // killHard().
    if (!test::waitUntil([&] { return !running(); }, patience))
        return -1;
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

void RunningProgram::killHard()
{
    ::kill(pid_t(m_process->processId()), SIGKILL);
    m_process->waitForFinished();
}

void RunningProgram::signal(int number)
{
    ::kill(pid_t(m_process->processId()), number);
}

std::filesystem::path programFile()
{
    return test::buildFolder() / "bin" / "Lumiaro";
}

}
