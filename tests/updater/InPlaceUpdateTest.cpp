#include "download/Files.h"
#include "download/update/InstallFolders.h"
#include "launcher/VersionFolders.h"
#include "sdk/services/AppFolders.h"
#include "support/server/Wait.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <csignal>

using namespace testing;
using namespace test;

namespace {

const QString kPayload = "kelvo-install-payload";
const QString kOld = "0.1.8.513";
const QString kNew = "0.1.9.600";
/// Large enough that a download and a copy take a while to watch.
constexpr qsizetype kDataSize = 24 << 20;

QStringList allNamesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

/// An install root in which the stand-in program runs, updated from the local server.
class InPlaceUpdate : public Test {
protected:
    InPlaceUpdate()
        : root(scratchDir())
        , logs(scratchDir().path())
    {
        EXPECT_TRUE(QFile::copy(LAUNCHER_FILE, root.filePath(appupdate::launcherFileName())));
        installVersion(root.filePath(kOld), kOld);
        // What an earlier case's program fetched stays in the program's data folder, which the
        // cases of one process share: each case's program starts with nothing delivered.
        QDir(programDataFolder()).removeRecursively();
    }

    /// Where the stand-in program keeps its own data, delivered resources among them.
    static QString programDataFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/"
               + appupdate::programFileName();
    }

    ~InPlaceUpdate() override { killPrograms(); }

    /// A version folder of the stand-in program that says it is `version`.
    static void installVersion(const QString& folder, const QString& version)
    {
        QDir().mkpath(folder);
        const QString program = folder + "/" + appupdate::programFileName();
        ASSERT_TRUE(QFile::copy(UPDATE_PROGRAM_FILE, program));
        putFile(folder + "/version", version.toUtf8());
        putFile(folder + "/data/.payload", noise(kDataSize));
    }

    void publish(const QString& version)
    {
        const QDir binaries = scratchDir();
        installVersion(binaries.path(), version);
        ASSERT_TRUE(QFile::copy(LAUNCHER_FILE, binaries.filePath(appupdate::launcherFileName())));
        const QStringList arguments{
            "-B",         (sourceFolder() / "tools/publish.py").c_str(),
            "--binaries", binaries.path(),
            "--services", (lumiaro::appConfigFolder() / "services.json").c_str(),
            "--key",      (server.stateFolder() / "publisher.pem").c_str(),
            version};
        ASSERT_EQ(QProcess::execute("python3", arguments), 0);
    }

    QString hostedPackage() const
    {
        return QDir(server.stateFolder()).filePath("files/" + hostedName());
    }

    static QString hostedName() { return QString("resources/%1-1.zip").arg(kPayload); }

    /// Starts the launcher as the desktop would, and forgets who ran before.
    void launch()
    {
        for (const QString& name : allNamesIn(root.path())) {
            if (name.startsWith("ran-"))
                QFile::remove(root.filePath(name));
        }
        QProcess launcher;
        launcher.setProgram(root.filePath(appupdate::launcherFileName()));
        launcher.setWorkingDirectory(QDir::tempPath());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LUMIARO_TEST_LOG_FOLDER", logs.path());
        launcher.setProcessEnvironment(environment);
        ASSERT_TRUE(launcher.startDetached());
    }

    bool ran(const QString& version) const
    {
        return QFileInfo::exists(root.filePath("ran-" + version));
    }

    qint64 pidOf(const QString& version) const
    {
        return contentsOf(root.filePath("ran-" + version)).toLongLong();
    }

    static bool alive(qint64 pid)
    {
        return pid > 0 && ::kill(pid_t(pid), 0) == 0
               && !contentsOf(QString("/proc/%1/stat").arg(pid)).contains(") Z ");
    }

    void killPrograms()
    {
        for (const QString& version : {kOld, kNew}) {
            if (const qint64 pid = pidOf(version); alive(pid)) {
                ::kill(pid_t(pid), SIGKILL);
                waitUntil([&] { return !alive(pid); }, std::chrono::seconds(10));
            }
        }
        // A program that the launcher started just as the others were killed has not yet said
        // who it is: it goes by where it runs from. A launcher found alive may start one more
        // while it is being killed, so look again until nothing runs from the root; a dead
        // process has no program to find, so the looking ends.
        for (QList<qint64> left = programsUnderRoot(); !left.isEmpty();
             left = programsUnderRoot()) {
            for (const qint64 pid : left)
                ::kill(pid_t(pid), SIGKILL);
            for (const qint64 pid : left)
                waitUntil([&] { return !alive(pid); }, std::chrono::seconds(10));
        }
    }

    /// The processes whose program lies in the install root.
    QList<qint64> programsUnderRoot() const
    {
        const QString prefix = QFileInfo(root.path()).canonicalFilePath() + "/";
        QList<qint64> found;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (isPid
                && QFileInfo(QString("/proc/%1/exe").arg(pid))
                       .canonicalFilePath()
                       .startsWith(prefix))
                found.append(pid);
        }
        return found;
    }

    /// What the program of `version` has logged.
    std::string logOf(const QString& version) const
    {
        QByteArray text;
        QDirIterator files(logs.filePath(version), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            text += contentsOf(files.next());
        return text.toStdString();
    }

    bool logged(const QString& version, const QString& text) const
    {
        return logOf(version).find(text.toStdString()) != std::string::npos;
    }

    /// The version that the launcher starts now, checked to be whole.
    QString startedVersion()
    {
        launch();
        QString started;
        waitUntil([&] {
            for (const QString& version : {kOld, kNew}) {
                if (ran(version))
                    started = version;
            }
            return !started.isEmpty();
        });
        if (started.isEmpty())
            return {};
        EXPECT_EQ(contentsOf(root.filePath(started + "/version")), started.toUtf8());
        EXPECT_EQ(QFileInfo(root.filePath(started + "/data/.payload")).size(), kDataSize);
        return started;
    }

    LocalServer server;
    QDir root;
    QDir logs;
};

}

TEST_F(InPlaceUpdate, APublishedVersionIsFetchedStartedThroughTheLauncherAndTheOldOneRemoved)
{
    publish(kNew);
    launch();
    ASSERT_TRUE(waitUntil([&] { return ran(kOld); }));
    const qint64 oldPid = pidOf(kOld);

    // The old folder leaves its name before it is emptied; the log line follows the emptying.
    ASSERT_TRUE(waitUntil([&] {
        return ran(kNew) && !QFileInfo::exists(root.filePath(kOld))
               && logged(kNew, "cleanup: removed old version dir");
    })) << logOf(kOld)
        << logOf(kNew);
    EXPECT_TRUE(waitUntil([&] { return !alive(oldPid); }));
    EXPECT_TRUE(alive(pidOf(kNew)));
    EXPECT_THAT(allNamesIn(root.path()), UnorderedElementsAre(kNew, appupdate::launcherFileName(),
                                                              "ran-" + kOld, "ran-" + kNew));
    EXPECT_TRUE(QFileInfo(root.filePath(kNew + "/" + appupdate::programFileName())).isExecutable());
    EXPECT_EQ(contentsOf(root.filePath(kNew + "/data/.payload")), noise(kDataSize));
    EXPECT_TRUE(logged(kOld, "install: launcher launched pid="));
    EXPECT_TRUE(logged(kNew, "cleanup: removed old version dir"));
}

TEST_F(InPlaceUpdate, ATamperedPackageIsRefusedAndTheRunningVersionStays)
{
    publish(kNew);
    QByteArray forged = contentsOf(hostedPackage());
    forged[forged.size() / 2] = char(forged[forged.size() / 2] ^ 1);
    putFile(hostedPackage(), forged);

    launch();
    ASSERT_TRUE(waitUntil([&] { return logged(kOld, "fetch failed or empty path"); }));
    EXPECT_TRUE(alive(pidOf(kOld)));
    EXPECT_THAT(allNamesIn(root.path()),
                UnorderedElementsAre(kOld, appupdate::launcherFileName(), "ran-" + kOld));
}

TEST_F(InPlaceUpdate, AKillAtAnyStepLeavesAnInstallationThatStarts)
{
    publish(kNew);
    const QString staging = root.filePath("." + kNew + ".incoming");
    const struct {
        const char* step;
        std::function<bool()> reached;
    } steps[] = {
        {"while the package downloads", [&] { return logged(kOld, "] disk open: "); }},
        {"while the version folder is copied", [&] { return QFileInfo::exists(staging); }},
        {"once the version folder is in place",
         [&] { return QFileInfo::exists(root.filePath(kNew)); }},
        {"as the new version starts", [&] { return ran(kNew); }},
    };
    // The first download stalls, so that it can be caught in the middle.
    server.control("script_file", {{"name", hostedName()},
                                   {"steps", QJsonArray{QJsonObject{{"stall_after", 1 << 20}}}}});

    for (const auto& [step, reached] : steps) {
        SCOPED_TRACE(step);
        launch();
        ASSERT_TRUE(waitUntil(reached, std::chrono::seconds(30))) << logOf(kOld);
        killPrograms();
        if (std::string_view(step) == "while the package downloads")
            server.control("resume_file", {{"name", hostedName()}});

        const QString started = startedVersion();
        EXPECT_THAT(started, AnyOf(kOld, kNew));
        EXPECT_EQ(QString::fromStdString(
                      lumiaro::install::newestVersionFolder(root.path().toStdString())),
                  started);
        killPrograms();
        // Each round starts again from the old version alone.
        if (started == kNew) {
            QDir(root.filePath(kNew)).removeRecursively();
            if (!QFileInfo::exists(root.filePath(kOld)))
                installVersion(root.filePath(kOld), kOld);
        }
    }
}
