#include "updater/AppUpdateManager.h"
#include "download/Files.h"
#include "download/remote/DeliverySettings.h"
#include "download/remote/StowbyResources.h"
#include "download/update/InstallFolders.h"
#include "sdk/services/AppFolders.h"
#include "support/BetweenTests.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/WindowBase.h"
#include "updater/AppUpdateDialog.h"
#include "updater/UpdateHost.h"

#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>

#include <gmock/gmock.h>

using namespace testing;
using namespace test;
using Mode = AppUpdateDialog::Mode;

namespace {

// Each case starts as the program does: an updater and a resource hub of its own, the updater not
// started, with nothing delivered from an earlier one.
const test::BetweenTests freshUpdater{[] { QDir(deliveryFolder({})).removeRecursively(); }};

const QString kRunning = "0.1.8.513";

/// The program's windows as the updater sees them, with a tip bar that counts its offers and, as
/// the chat page's does while it stays on screen, keeps the install action of the first.
class FakeHost : public UpdateHost {
public:
    FakeHost() { window.resize(1280, 720); }

    QWidget* chatPage() const override { return withChatPage ? &window : nullptr; }
    QWidget* dialogHost() const override { return window.contentArea(); }
    void showUpdateTip(std::function<void()>, std::function<void()> install) override
    {
        ++tips;
        if (!installTip)
            installTip = std::move(install);
    }
    void hideUpdateTip() override {}
    bool isPlaying() const override { return playing; }
    std::string updatePageSession() const override { return "page-session"; }
    void releaseSingleInstance() override {}
    void acquireSingleInstance() override {}

    mutable lumiaro::WindowBase window;
    bool withChatPage = true;
    bool playing = false;
    int tips = 0;
    std::function<void()> installTip;
};

class Updater : public Test {
protected:
    Updater()
    {
        resources.initialize("device", kRunning.toStdString());
        putFile(root.filePath(kRunning + "/" + appupdate::programFileName()), "running");
        host.window.show();
    }

    void publish(const QString& version, const QStringList& options = {})
    {
        const QDir binaries = scratchDir();
        putFile(binaries.filePath(appupdate::programFileName()), version.toUtf8());
        putFile(binaries.filePath(appupdate::launcherFileName()), "launcher");
        const QStringList arguments{
            "-B",         (sourceFolder() / "tools/publish.py").c_str(),
            "--binaries", binaries.path(),
            "--services", (lumiaro::appConfigFolder() / "services.json").c_str(),
            "--key",      (server.stateFolder() / "publisher.pem").c_str(),
            version};
        ASSERT_EQ(QProcess::execute("python3", arguments + options), 0);
    }

    void start() { updater.start(&host, kRunning.toStdString(), root.filePath(kRunning)); }

    AppUpdateDialog* dialog() { return AppUpdateDialog::find(host.dialogHost()); }

    /// The running version is the newest published, and the user asks after the start's check.
    void checkManuallyAtTheRunningVersion()
    {
        publish(kRunning);
        host.withChatPage = false;
        start();
        host.withChatPage = true;
        updater.maybeCheck("manual");
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->mode() == Mode::UpToDate; }));
    }

    static QString toast() { return ToastWidget::current() ? ToastWidget::current()->text() : ""; }

    LocalServer server;
    QDir root = scratchDir();
    FakeHost host;
    StowbyResources resources;
    AppUpdateManager updater{resources};
    const testing_support::LogCapture log;
};

}

TEST_F(Updater, AManualCheckDuringPlayOnlySaysSo)
{
    host.withChatPage = false;
    host.playing = true;
    start();
    updater.maybeCheck("manual");
    EXPECT_EQ(toast(), "请先结束陪玩状态");
    EXPECT_EQ(log.count("skipped: playing"), 1);
    EXPECT_EQ(log.count("fetching realtime config"), 0);
}

TEST_F(Updater, AFailedManualCheckSaysItFailedAndNeverThatTheProgramIsNewest)
{
    host.withChatPage = false;
    start();
    host.withChatPage = true;
    updater.maybeCheck("manual");
    updater.maybeCheck("manual");
    EXPECT_EQ(toast(), "更新下载中，请稍后再试");
    ASSERT_TRUE(waitUntil([&] { return log.count("fetch failed or empty path") == 1; }));
    EXPECT_EQ(toast(), "检查更新失败，请稍后再试");
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Updater, AManualCheckAtTheRunningVersionEndsInTheUpToDateNotice)
{
    ASSERT_NO_FATAL_FAILURE(checkManuallyAtTheRunningVersion());
    EXPECT_EQ(log.count("already up to date: fetched=0.1.8.513 current=0.1.8.513"), 1);
}

TEST_F(Updater, AManualCheckThatCannotReachTheServerNeverSaysThatTheProgramIsNewest)
{
    ASSERT_NO_FATAL_FAILURE(checkManuallyAtTheRunningVersion());

    // The package of the first check is still at hand, but nobody can say now whether a newer one
    // has been published.
    server.kill();
    updater.maybeCheck("manual");
    ASSERT_TRUE(waitUntil([&] { return log.count("check: fetch complete") == 2; }));
    EXPECT_EQ(toast(), "检查更新失败，请稍后再试");
    EXPECT_TRUE(dialog() == nullptr || !dialog()->isVisible());
}

TEST_F(Updater, AForcedUpdateDownloadsAndWaitsBehindADialogWithoutAWayOut)
{
    publish("0.1.9.600", {"--force-update"});
    start();
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->mode() == Mode::Ready; }));
    EXPECT_FALSE(dialog()->cancelable());
    EXPECT_EQ(log.count("update dialog shown, state=0, kind=0"), 1);
    EXPECT_EQ(contentsOf(root.filePath("0.1.9.600/" + appupdate::programFileName())), "0.1.9.600");
    EXPECT_EQ(host.tips, 0);
}

TEST_F(Updater, AnOptionalUpdateFoundByItselfIsOfferedInTheTipBar)
{
    publish("0.1.9.600");
    start();
    ASSERT_TRUE(waitUntil([&] { return host.tips == 1; }));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(root.filePath("0.1.9.600/" + appupdate::programFileName())));
}

TEST_F(Updater, AFailedCopyOfAForcedUpdateLeavesNoDialogThatCannotBeClosed)
{
    publish("0.1.9.600", {"--force-update"});
    // A folder in the way of the launcher's new copy.
    putFile(root.filePath(appupdate::launcherFileName() + ".new/in-the-way"), "");
    start();
    ASSERT_TRUE(
        waitUntil([&] { return log.count("worker copy failed for version 0.1.9.600") == 1; }));
    EXPECT_TRUE(dialog() == nullptr || !dialog()->isVisible());
    EXPECT_EQ(toast(), "更新安装失败，请稍后再试");
}

TEST_F(Updater, InstallingWhileANewerVersionIsStillBeingCopiedWaitsForTheCopy)
{
    publish("0.1.9.600");
    start();
    ASSERT_TRUE(waitUntil([&] { return host.tips == 1; }));

    // The next check copies a newer version; the copy waits behind a task that holds the pool's
    // only thread until the user has clicked.
    publish("0.1.9.700");
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore clicked;
    pool.start([&] { clicked.acquire(); });
    updater.maybeCheck("periodic");
    const bool copying = waitUntil([&] { return log.count("start copy in worker thread") == 2; });
    if (copying)
        host.installTip();
    clicked.release();
    pool.waitForDone();
    pool.setMaxThreadCount(threads);
    ASSERT_TRUE(copying);

    // Restarting now would start the earlier version while this process still writes the newer.
    EXPECT_EQ(log.count("install: relaunch"), 0);
    EXPECT_EQ(toast(), "更新下载中，请稍后再试");
    ASSERT_TRUE(waitUntil([&] { return log.count("worker copy ok for version 0.1.9.700") == 1; }));

    // The offer on screen still restarts; the launcher starts the newest version folder.
    host.installTip();
    EXPECT_EQ(log.count("install: relaunch version=0.1.9.600"), 1);
}
