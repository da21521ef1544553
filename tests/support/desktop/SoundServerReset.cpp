#include "support/desktop/SoundServerReset.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace test {
namespace {

constexpr int kPactlPatienceMs = 10000;
constexpr int kServerStartPolls = 200;
constexpr unsigned long kServerStartPollMs = 50;

/// A loaded module, by what it was loaded with; its index changes when it is loaded again.
struct Module {
    QString index;
    QString name;
    QString arguments;

    bool sameAs(const Module& other) const
    {
        return name == other.name && arguments == other.arguments;
    }
};

bool answers()
{
    QProcess process;
    process.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return process.waitForFinished(kPactlPatienceMs) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool finished = process.waitForFinished(kPactlPatienceMs);
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << "pactl " << arguments.join(u' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<Module> loadedModules()
{
    QList<Module> modules;
    const QStringList lines =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 3)
            modules.append({fields.at(0), fields.at(1), fields.at(2)});
    }
    return modules;
}

bool contains(const QList<Module>& modules, const Module& wanted)
{
    return std::any_of(modules.begin(), modules.end(),
                       [&](const Module& module) { return module.sameAs(wanted); });
}

/// The sound server that stands in for one a case killed, with the modules the desktop gave the
/// first; it ends with this process.
class Replacement {
public:
    explicit Replacement(const QList<Module>& modules)
    {
        m_script.open();
        for (const Module& module : modules)
            m_script.write(
                (QStringLiteral("load-module ") + module.name + u' ' + module.arguments + u'\n')
                    .toUtf8());
        m_script.write("set-default-sink speakers\nset-default-source microphone\n");
        m_script.flush();
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("-n"), QStringLiteral("-F"), m_script.fileName()});
        for (int poll = 0; poll < kServerStartPolls && !answers(); ++poll)
            QThread::msleep(kServerStartPollMs); // Asked again until the new server answers.
    }
    ~Replacement()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QTemporaryFile m_script;
    QProcess m_process;
};

/// Starts a sound server in place of one that no longer answers.
void replaceIfGone(const QList<Module>& desktops)
{
    static std::unique_ptr<Replacement> replacement;
    if (answers())
        return;
    replacement.reset();
    replacement = std::make_unique<Replacement>(desktops);
    ASSERT_TRUE(answers()) << "the sound server did not start again";
}

}

void restoreSoundServer()
{
    static const QList<Module> desktops = loadedModules();
    replaceIfGone(desktops);
    const QList<Module> now = loadedModules();
    // Newest first, so that a source over a sink's monitor goes before its sink.
    for (auto module = now.rbegin(); module != now.rend(); ++module) {
        if (!contains(desktops, *module))
            pactl({QStringLiteral("unload-module"), module->index});
    }
    // In the desktop's own order, so that a sink is back before a source over its monitor.
    for (const Module& module : desktops) {
        if (contains(now, module))
            continue;
        QStringList load{QStringLiteral("load-module"), module.name};
        if (!module.arguments.isEmpty())
            load << module.arguments;
        pactl(load);
    }
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("microphone")});
}

}
