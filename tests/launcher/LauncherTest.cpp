#include "launcher/VersionFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "../support/TestFolders.h"
#include "support/server/Wait.h"

using namespace lumiaro::install;

namespace {

/// An install root with a copy of the launcher, in which versions are "installed" as a script
/// that records where it ran and with how many arguments.
class InstallRoot {
public:
    InstallRoot()
        : m_root(QString::fromStdString((testing_support::privateRoot() / "install").string()))
    {
        // A new root for each case: what an earlier case installed is gone.
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_root.path());
        EXPECT_TRUE(QFile::copy(LAUNCHER_FILE, launcher()));
    }

    QString launcher() const
    {
        return m_root.filePath(QString::fromStdString(launcherFileName().string()));
    }

    void install(const QString& folder, bool executable = true) const
    {
        m_root.mkpath(folder);
        const QString program =
            m_root.filePath(folder + "/" + QString::fromStdString(programFileName().string()));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written aside and renamed, so the record appears whole: the shell makes the file
        // before it writes the line, and a reader may come in between.
        file.write("#!/bin/sh\necho \"$(basename \"$PWD\") $#\" > ../started.part\n"
                   "mv ../started.part ../started\n");
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    struct Run {
        int exitCode = -1;
        QString message;
        QString started;
    };

    /// Runs the launcher from elsewhere, where no box can be shown, and waits for what it
    /// started.
    Run launch() const
    {
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        launcher.setProcessEnvironment(environment);
        launcher.setWorkingDirectory(QDir::tempPath());
        launcher.start(this->launcher(), {});
        EXPECT_TRUE(launcher.waitForFinished(10'000));
        Run run{
            launcher.exitCode(), QString::fromUtf8(launcher.readAllStandardError()).trimmed(), {}};
        QFile started(m_root.filePath("started"));
        test::waitUntil([&] { return run.exitCode != 0 || started.exists(); },
                        std::chrono::seconds(5));
        if (started.open(QIODevice::ReadOnly))
            run.started = QString::fromUtf8(started.readAll()).trimmed();
        QFile::remove(started.fileName());
        return run;
    }

    const QDir& dir() const { return m_root; }

private:
    QDir m_root;
};

}

TEST(Launcher, StartsTheNewestVersionThatHoldsTheProgramInItsOwnFolderWithoutArguments)
{
    const InstallRoot root;
    root.install("0.99");
    root.install("1.9");
    root.install("1.10");
    root.install("Debug");
    root.dir().mkpath("2.0.1");
    for (const char* misnamed : {".1", "1.", "1..2", "v9", "9.0-beta"})
        root.install(misnamed);

    const auto run = root.launch();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.message, "");
    EXPECT_EQ(run.started, "1.10 0");
}

TEST(Launcher, FallsBackToDebugOnlyWhenNoVersionFolderHoldsTheProgram)
{
    const InstallRoot root;
    root.dir().mkpath("2.0.1");
    root.install("Debug");
    EXPECT_EQ(root.launch().started, "Debug 0");

    root.install("1.0");
    EXPECT_EQ(root.launch().started, "1.0 0");
}

TEST(Launcher, ExitsWithOneAndSaysSoWhenThereIsNothingToStart)
{
    const InstallRoot root;
    root.dir().mkpath("2.0.1");
    root.dir().mkpath("Debug");

    const auto run = root.launch();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.message, "未找到可运行的主程序版本。\n请尝试重新安装澜屿境。");
    EXPECT_EQ(run.started, "");
}

TEST(Launcher, AProgramThatCannotStartGivesTheSystemsErrorCode)
{
    const InstallRoot root;
    root.install("1.0", false);

    const auto run = root.launch();
    const QString program =
        root.dir().filePath("1.0/" + QString::fromStdString(programFileName().string()));
    EXPECT_EQ(run.exitCode, EACCES);
    EXPECT_EQ(run.message, QString("无法启动主程序:\n%1\n\n错误码: %2").arg(program).arg(EACCES));
}

TEST(Launcher, NeedsNoQt)
{
    QProcess readelf;
    readelf.start("readelf", {"--dynamic", LAUNCHER_FILE});
    ASSERT_TRUE(readelf.waitForFinished(10'000));
    const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
    EXPECT_TRUE(needed.contains("(NEEDED)")) << needed.toStdString();
    EXPECT_FALSE(needed.contains("Qt")) << needed.toStdString();
}
