/*
 * Checks for a newer program version, copies it into a folder of its own beside the running one
 * and offers a relaunch into it. A trigger enters through maybeCheck, which asks for the realtime
 * config; onConfigReply then loads the package, onFetchComplete compares versions, startCopy
 * copies on a pool thread, and onCopyFinished leads through showTip to install. One flag for the
 * fetch and one for the copy keep checks from overlapping, and m_landedVersion remembers a
 * finished copy so that later checks can skip it. start comes first, because the paths and the
 * version comparison rest on the values it stores.
 */
#include "updater/AppUpdateManager.h"

#include "core/log/Log.h"
#include "download/remote/StowbyResources.h"
#include "download/update/InstallFolders.h"
#include "launcher/VersionFolders.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"
#include "updater/AppUpdateDialog.h"
#include "updater/UpdateHost.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

constexpr char kTag[] = "AppUpdate";

constexpr int kStartupDelayMs = 3000;
// Two hours: 2 × 3,600,000 ms.
constexpr int kPeriodicIntervalMs = 7200000;
constexpr int kToastDurationMs = 3000;
constexpr int kAutomaticChannel = 1;
constexpr int kManualChannel = 2;

// maybeCheck compares the trigger with this exact text; another spelling counts as an automatic
// check, which stays silent when it is skipped or fails.
constexpr char kManualTrigger[] = "manual";
constexpr char kPlayingToast[] = "请先结束陪玩状态";
constexpr char kBusyToast[] = "更新下载中，请稍后再试";
constexpr char kCheckFailedToast[] = "检查更新失败，请稍后再试";
constexpr char kCopyFailedToast[] = "更新安装失败，请稍后再试";

const char* truth(bool value)
{
    return value ? "true" : "false";
}

bool forceUpdateOf(const QJsonObject& fileExtra)
{
    // A missing key or a value that is not a JSON boolean reads as false, so the number 1 or the
    // text "true" does not force an update.
    return fileExtra.value("force_update").toBool(false);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int channelOf(bool manual)
{
    return manual ? kManualChannel : kAutomaticChannel;
}

}

AppUpdateManager::AppUpdateManager(StowbyResources& resources)
    : m_resources(resources)
{
    const bool mainThread = qApp && QThread::currentThread() == qApp->thread();
    writeLog(LogInfo, kTag, "AppUpdateManager constructed is main thread: %s", truth(mainThread));
}

QString AppUpdateManager::installRoot() const
{
    // The parent of the program folder: "C:/App/1.2.0" gives "C:/App". The folder must come
    // without a trailing slash, because "C:/App/1.2.0/" would give "C:/App/1.2.0" and put new
    // versions inside the running one.
    return QFileInfo(m_programFolder).absolutePath();
}

QString AppUpdateManager::versionFolder(const QString& version) const
{
    return installRoot() + '/' + version;
}

QString AppUpdateManager::launcherPath() const
{
    return installRoot() + '/' + appupdate::launcherFileName();
}

void AppUpdateManager::start(UpdateHost* host, std::string version, QString programFolder)
{
    // The exchange sets the flag and returns its former value, so a second call leaves before it
    // can replace the version or arm the timers twice.
    if (std::exchange(m_started, true))
        return;
    m_host = host;
    m_version = std::move(version);
    m_programFolder = std::move(programFolder);
    const QString root = installRoot();
    writeLog(LogInfo, kTag, "installRoot=%s", qUtf8Printable(root));

    // Disk work stays off the GUI thread. The task holds copies of the strings and not `this`, so
    // it does not depend on the manager's lifetime.
    QThreadPool::globalInstance()->start([root, folder = m_programFolder, running = m_version] {
        appupdate::cleanupOldVersions(root, folder, running);
    });
    appupdate::syncRegistryVersion(m_programFolder, m_version);

    m_startupTimer = new QTimer(this);
    m_startupTimer->setSingleShot(true);
    connect(m_startupTimer, &QTimer::timeout, this, [this] { maybeCheck("startup"); });
    m_startupTimer->start(kStartupDelayMs);
    if (m_host) {
        connect(m_host, &UpdateHost::playingChanged, this, [this](bool playing) {
            // Only the end of a session triggers a check; this makes up for the triggers that
            // maybeCheck turned away while it ran.
            if (!playing)
                maybeCheck("end-play");
        });
    }
    m_periodicTimer = new QTimer(this);
    connect(m_periodicTimer, &QTimer::timeout, this, [this] { maybeCheck("periodic"); });
    m_periodicTimer->start(kPeriodicIntervalMs);
    if (m_host) {
        connect(m_host, &UpdateHost::chatPageCreated, this, [this] { maybeCheck("main-window"); });
        // The dialog class keeps this source beyond the call, so it captures the guarded host
        // pointer: once the host is destroyed, the source returns an empty string.
        AppUpdateDialog::setPageSessionSource(
            [host = m_host] { return host ? host->updatePageSession() : std::string(); });
        // A page that exists already may have been announced before the connection above was made,
        // so its check is started here. If that check is still running when the startup timer
        // fires, the timer's check is skipped.
        if (m_host->chatPage())
            maybeCheck("main-window");
    }
    writeLog(LogInfo, kTag,
             "started: triggers armed (startup %dms + end-play + periodic %dms + main-window)",
             kStartupDelayMs, kPeriodicIntervalMs);
}

void AppUpdateManager::stopTriggers()
{
    // m_started stays true afterwards, so start cannot arm the triggers again. A fetch or copy
    // already under way is not cancelled here.
    if (!m_started)
        return;
    if (m_startupTimer)
        m_startupTimer->stop();
    if (m_periodicTimer)
        m_periodicTimer->stop();
    // With signal and slot left null, this cuts every connection from the host to this object,
    // both playingChanged and chatPageCreated.
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
}

void AppUpdateManager::maybeCheck(const QString& trigger)
{
    const bool manual = trigger == kManualTrigger;
    const QByteArray name = trigger.toUtf8();
    // Play is tested before the flags, so a manual check during a session gets the play message
    // even if a fetch is running. Automatic triggers are dropped with only a log line, since a
    // later one will try again.
    if (m_host && m_host->isPlaying()) {
        writeLog(LogInfo, kTag, "check[%s] skipped: playing", name.data());
        if (manual)
            showUpdateToast(kPlayingToast);
        return;
    }
    if (m_fetchInFlight || m_copyInFlight) {
        writeLog(LogInfo, kTag, "check[%s] skipped: %s already in flight", name.data(),
                 m_fetchInFlight ? "fetch" : "copy");
        if (manual)
            showUpdateToast(kBusyToast);
        return;
    }
    // Raised before the request, so that a trigger arriving while the config or the package is
    // awaited is turned away. It covers both stages and falls in onFetchComplete.
    m_fetchInFlight = true;
    writeLog(LogInfo, kTag, "check[%s]: fetching realtime config for '%s'", name.data(),
             kResourceId);
    m_resources.fetchResConfigWithId(
        kResourceId, [this, trigger, manual](bool ok, int version, const QJsonObject& extra) {
            onConfigReply(trigger, manual, ok, version, extra);
        });
}

void AppUpdateManager::onConfigReply(const QString& trigger, bool manual, bool ok, int version,
                                     const QJsonObject& fileExtra)
{
    // A failed config request never counts as forced. This value governs only the download dialog;
    // onFetchComplete reads the flag again from the extra that comes with the package.
    const bool forceUpdate = ok && forceUpdateOf(fileExtra);
    writeLog(
        LogInfo, kTag, "check[%s]: realtime config ok=%s version=%d force_update=%s fileExtra=%s",
        qUtf8Printable(trigger), truth(ok), version, truth(forceUpdate), compact(fileExtra).data());

    // Stays empty for an automatic check that is not forced, which downloads without a dialog or
    // progress.
    StowbyResources::Progress progress;
    if (forceUpdate || manual) {
        if (m_host && m_host->chatPage()) {
            QWidget* host = updateDialogHost();
            AppUpdateDialog* existing = AppUpdateDialog::find(host);
            // Such a dialog already offers the restart into a landed forced version. Replacing it
            // with a download dialog would take that offer away for as long as the new check runs.
            if (existing && existing->isVisible()
                && existing->mode() == AppUpdateDialog::Mode::Ready && !existing->cancelable()) {
                writeLog(LogInfo, "AppUpdateDialog",
                         "force update dialog already ready, keep it instead of switching back "
                         "to downloading");
                m_dialog = existing;
            } else {
                m_dialog =
                    AppUpdateDialog::show(host, AppUpdateDialog::Mode::Downloading, !forceUpdate,
                                          {}, {}, {}, channelOf(manual), !forceUpdate);
            }
        }
        progress = [this](float fraction) { progressPercent(fraction); };
    }
    // The load goes ahead even when the config request failed. `ok` travels along as configOk, so
    // that the result can tell "up to date" from "newest version unknown".
    m_resources.loadLatestWithId(
        kResourceId, progress,
        [this, manual, ok](bool loaded, const QString& path, const QJsonObject& extra) {
            onFetchComplete(manual, ok, loaded, path, extra);
        });
}

void AppUpdateManager::progressPercent(float fraction)
{
    writeLog(LogInfo, kTag, "check: progress=%f", double(fraction));
    // The dialog may have been closed, or may be a Ready one that was kept; progress then goes
    // only to the log.
    if (!m_dialog || m_dialog->mode() != AppUpdateDialog::Mode::Downloading)
        return;
    // Clamping after the rounding keeps the dialog between 0 and 100 even if the fraction strays
    // outside 0 to 1.
    m_dialog->setProgressPercent(std::clamp(DesignScale::roundAway(fraction * 100.0), 0, 100));
}

void AppUpdateManager::onFetchComplete(bool manual, bool configOk, bool ok, const QString& path,
                                       const QJsonObject& fileExtra)
{
    writeLog(LogInfo, kTag, "check: fetch complete, ok=%s path=%s fileExtra=%s", truth(ok),
             qUtf8Printable(path), compact(fileExtra).data());
    // Lowered before the first return, so that a failure does not block later checks. When a copy
    // follows, startCopy raises its own flag within this same call, which leaves no gap for
    // another trigger.
    m_fetchInFlight = false;
    if (!ok || path.isEmpty()) {
        writeLog(LogWarning, kTag, "fetch failed or empty path");
        return showCheckFailed(manual);
    }

    const bool forceUpdate = forceUpdateOf(fileExtra);
    // Filled by findNewestVersionFolder with the folder to copy from, while the return value is
    // the version text that names the destination.
    QString packageFolder;
    const QString fetched = appupdate::findNewestVersionFolder(path, packageFolder);
    if (fetched.isEmpty()) {
        writeLog(LogWarning, kTag, "no version-named folder in resource root: %s",
                 qUtf8Printable(path));
        return showCheckFailed(manual);
    }
    const QByteArray fetchedText = fetched.toUtf8();
    // Zero or less means the package holds the running version or an older one; an equal version
    // is not installed again.
    if (lumiaro::install::compareVersionTexts(fetched.toStdString(), m_version) <= 0) {
        // The package at hand may be an earlier one: without the server's answer nobody knows
        // whether a newer version has been published.
        if (!configOk) {
            writeLog(LogWarning, kTag, "newest version unknown: realtime config failed, fetched=%s",
                     fetchedText.data());
            return showCheckFailed(manual);
        }
        writeLog(LogInfo, kTag, "already up to date: fetched=%s current=%s", fetchedText.data(),
                 m_version.c_str());
        return showNothingToInstall(manual);
    }

    writeLog(LogInfo, kTag, "update available: fetched=%s > current=%s force_update=%s",
             fetchedText.data(), m_version.c_str(), truth(forceUpdate));
    // Known only for the life of this process: after a restart the value is empty, and a newer
    // package goes through the copy again.
    if (m_landedVersion == fetched) {
        // The folder may have been removed since the copy. Offering it regardless would lead to a
        // restart that install refuses.
        if (QFileInfo(versionFolder(fetched)).isDir()) {
            writeLog(LogInfo, kTag, "version %s already landed, show tip directly",
                     fetchedText.data());
            return showTip(fetched, forceUpdate, manual);
        }
        writeLog(LogInfo, kTag, "landed dir missing for %s, re-copying", fetchedText.data());
        m_landedVersion.clear();
    }
    startCopy(fetched, packageFolder, path, forceUpdate, manual);
}

void AppUpdateManager::startCopy(const QString& fetched, const QString& packageFolder,
                                 const QString& resourceRoot, bool forceUpdate, bool manual)
{
    const QString destination = versionFolder(fetched);
    const QString newLauncher = appupdate::findPackageLauncher(resourceRoot, packageFolder);
    const QString launcherTarget = launcherPath();
    // Raised on the GUI thread before the task is queued, so that maybeCheck and install see the
    // copy from this moment on.
    m_copyInFlight = true;
    writeLog(LogInfo, kTag, "start copy in worker thread: %s -> %s, launcher %s -> %s",
             qUtf8Printable(packageFolder), qUtf8Printable(destination),
             newLauncher.isEmpty() ? "(missing)" : qUtf8Printable(newLauncher),
             qUtf8Printable(launcherTarget));

    QPointer<AppUpdateManager> self(this);
    // The capture takes the paths and flags by value; the worker reads no member of the manager.
    QThreadPool::globalInstance()->start([=] {
        const bool ok =
            appupdate::copyPackage(packageFolder, destination, newLauncher, launcherTarget);
        if (self) {
            // Queued to the manager's thread, because onCopyFinished changes the flags and shows
            // widgets.
            QMetaObject::invokeMethod(
                self, [=] { self->onCopyFinished(fetched, forceUpdate, manual, ok); },
                Qt::QueuedConnection);
        }
    });
}

void AppUpdateManager::onCopyFinished(const QString& fetched, bool forceUpdate, bool manual,
                                      bool ok)
{
    // Lowered before showTip, since install refuses to relaunch while it is set.
    m_copyInFlight = false;
    if (!ok) {
        writeLog(LogWarning, kTag, "worker copy failed for version %s; will retry on next trigger",
                 qUtf8Printable(fetched));
        // A forced update's dialog cannot be dismissed: it must not outlive the attempt.
        const bool dialogShown = m_dialog && m_dialog->mode() == AppUpdateDialog::Mode::Downloading;
        // dialogShown is read before this call, which clears m_dialog and would make the test
        // below fail.
        closeDownloadingDialog();
        // An automatic check that showed nothing also fails silently. The toast appears when the
        // user asked, or when a forced download dialog has just vanished before their eyes.
        if (manual || (forceUpdate && dialogShown))
            showUpdateToast(kCopyFailedToast);
        return;
    }
    // Recorded only after a successful copy, so that a failed one is repeated at the next trigger.
    m_landedVersion = fetched;
    writeLog(LogInfo, kTag,
             "worker copy ok for version %s, showing tip (force_update=%s manual=%s)",
             qUtf8Printable(fetched), truth(forceUpdate), truth(manual));
    showTip(fetched, forceUpdate, manual);
}

void AppUpdateManager::showTip(const QString& version, bool forceUpdate, bool manual)
{
    // Without a page the offer is only postponed: m_landedVersion is already set, so the next
    // check that finds the same version comes back here without copying.
    if (!m_host || !m_host->chatPage()) {
        writeLog(LogInfo, kTag, "update tip skipped: no main window (retry on next trigger)");
        return;
    }
    if (!forceUpdate && !manual) {
        // A download dialog can be open even here: the realtime config may have forced the update
        // while the package's own extra did not.
        closeDownloadingDialog();
        QPointer<UpdateHost> host = m_host;
        m_host->showUpdateTip(
            [host] {
                if (host)
                    host->hideUpdateTip();
                writeLog(LogInfo, kTag, "user chose later");
            },
            [this, version] { install(version); });
        writeLog(LogInfo, kTag, "update tip shown for version %s", qUtf8Printable(version));
        return;
    }
    // A tip left by an earlier check would stand as a second offer beside the dialog, perhaps for
    // an older version.
    m_host->hideUpdateTip();
    m_dialog = AppUpdateDialog::show(
        updateDialogHost(), AppUpdateDialog::Mode::Ready, !forceUpdate, version,
        [this, version] { install(version); }, [] { writeLog(LogInfo, kTag, "user chose cancel"); },
        channelOf(manual), false);
    writeLog(LogInfo, kTag, "update dialog shown for version %s (force_update=%s manual=%s)",
             qUtf8Printable(version), truth(forceUpdate), truth(manual));
}

void AppUpdateManager::showNothingToInstall(bool manual)
{
    // An automatic check gives no "up to date" answer; it only removes the dialog that a forced
    // config may have opened.
    if (!manual)
        return closeDownloadingDialog();
    if (m_host && m_host->chatPage())
        m_dialog = AppUpdateDialog::showUpToDate(updateDialogHost(), {});
}

void AppUpdateManager::showCheckFailed(bool manual)
{
    // Only a check that found nothing newer may say that the program is up to date.
    closeDownloadingDialog();
    if (manual)
        showUpdateToast(kCheckFailedToast);
}

void AppUpdateManager::closeDownloadingDialog()
{
    // A Ready dialog is left alone, because it offers a version that has already landed.
    if (!m_dialog || m_dialog->mode() != AppUpdateDialog::Mode::Downloading)
        return;
    m_dialog->discard();
    // With the pointer dropped, later progress and close calls pass this dialog by even while the
    // object still exists.
    m_dialog.clear();
}

void AppUpdateManager::install(const QString& version)
{
    // An offer made earlier stays on screen while a later check copies a newer version: the
    // launcher would start the version landed before, and this process, quitting, would still be
    // writing the newer one while the new process starts copying it too.
    if (m_copyInFlight) {
        writeLog(LogInfo, kTag, "install: copy in flight, relaunch not started: version=%s",
                 qUtf8Printable(version));
        showUpdateToast(kBusyToast);
        return;
    }
    const QString root = installRoot();
    const QString destination = versionFolder(version);
    const QString launcher = launcherPath();
    writeLog(LogInfo, kTag, "install: relaunch version=%s destDir=%s launcher=%s",
             qUtf8Printable(version), qUtf8Printable(destination), qUtf8Printable(launcher));
    // Both targets are checked before the single-instance lock is given up, so a missing folder or
    // launcher leaves the running program as it was.
    if (!QFileInfo(destination).isDir()) {
        writeLog(LogWarning, kTag, "install: landed dir missing, abort relaunch: %s",
                 qUtf8Printable(destination));
        return;
    }
    if (!QFileInfo(launcher).isFile()) {
        writeLog(LogWarning, kTag, "install: launcher missing, abort relaunch: %s",
                 qUtf8Printable(launcher));
        return;
    }
    // Must come before the launch: the new process could otherwise find the lock still held by
    // this one.
    if (m_host)
        m_host->releaseSingleInstance();
    qint64 pid = 0;
    // Detached, so the launcher lives on after this process quits; its working directory is the
    // install root.
    if (QProcess::startDetached(launcher, {}, root, &pid)) {
        writeLog(LogInfo, kTag, "install: launcher launched pid=%lld, quitting current process",
                 static_cast<long long>(pid));
        QCoreApplication::quit();
        return;
    }
    writeLog(LogWarning, kTag, "install: failed to launch launcher: %s", qUtf8Printable(launcher));
    if (m_host)
        m_host->acquireSingleInstance();
}

void AppUpdateManager::showUpdateToast(const QString& text)
{
    // Null while no window of this program has the focus; the chat page then carries the toast, if
    // there is one.
    QWidget* parent = QApplication::activeWindow();
    if (!parent && m_host)
        parent = m_host->chatPage();
    ToastWidget::show(parent, text, kToastDurationMs, false);
}

QWidget* AppUpdateManager::updateDialogHost() const
{
    return m_host ? m_host->dialogHost() : nullptr;
}
