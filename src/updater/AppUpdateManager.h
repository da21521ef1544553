#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <string>

class AppUpdateDialog;
class StowbyResources;
class UpdateHost;

/// Updates the program in place, one folder per version: looks for a newer package of the
/// resource hub, copies its version folder beside the running one, offers the restart and
/// relaunches through the launcher. GUI thread.
class AppUpdateManager : public QObject {
    Q_OBJECT
public:
    static constexpr char kResourceId[] = "kelvo-install-payload";

    /// Its packages come from `resources`, which outlives it.
    explicit AppUpdateManager(StowbyResources& resources);

    /// Once, after the resource hub has started; later calls do nothing. `version` runs from
    /// `programFolder`, a folder of the install root.
    void start(UpdateHost* host, std::string version, QString programFolder);
    /// One check; "manual" when the user asked for it.
    void maybeCheck(const QString& trigger);
    /// After the event loop has ended.
    void stopTriggers();
    /// Relaunches into a landed version through the launcher.
    void install(const QString& version);

private:
    QString installRoot() const;
    QString versionFolder(const QString& version) const;
    QString launcherPath() const;

    void onConfigReply(const QString& trigger, bool manual, bool ok, int version,
                       const QJsonObject& fileExtra);
    void progressPercent(float fraction);
    /// `configOk`: the server told which version is the newest.
    void onFetchComplete(bool manual, bool configOk, bool ok, const QString& path,
                         const QJsonObject& fileExtra);
    void startCopy(const QString& fetched, const QString& packageFolder,
                   const QString& resourceRoot, bool forceUpdate, bool manual);
    void onCopyFinished(const QString& fetched, bool forceUpdate, bool manual, bool ok);
    void showTip(const QString& version, bool forceUpdate, bool manual);
    void showNothingToInstall(bool manual);
    void showCheckFailed(bool manual);
    void closeDownloadingDialog();
    void showUpdateToast(const QString& text);
    QWidget* updateDialogHost() const;

    StowbyResources& m_resources;
    QPointer<UpdateHost> m_host;
    QTimer* m_startupTimer = nullptr;
    QTimer* m_periodicTimer = nullptr;
    bool m_started = false;
    bool m_fetchInFlight = false;
    bool m_copyInFlight = false;
    std::string m_version;
    QString m_programFolder;
    QString m_landedVersion;
    QPointer<AppUpdateDialog> m_dialog;
};
