// Plays the program's part in the update tests: it runs from a version folder, names its version
// in the file "version" beside it, offers updates on a chat page of its own and accepts every
// offer at once, as a user who clicks "install" would. It logs into LUMIARO_TEST_LOG_FOLDER and
// leaves "ran-VERSION" (its process id) in the install root.

#include "download/remote/StowbyResources.h"
#include "platform/InstanceLock.h"
#include "sdk/services/ServiceSettings.h"
#include "sdk/trovik/TrovikLogger.h"
#include "updater/AppUpdateManager.h"
#include "updater/UpdateHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace {

/// One lock for each install root, so that tests side by side do not meet.
std::string instanceName()
{
    const QString root = QFileInfo(QCoreApplication::applicationDirPath()).absolutePath();
    return "lumiaro-update-test-" + QByteArray::number(qHash(root), 16).toStdString();
}
constexpr int kLogFlushMs = 100;

class TestHost : public UpdateHost {
public:
    TestHost()
    {
        m_window.resize(960, 600);
        m_content.setObjectName("windowContentArea");
        m_content.setParent(&m_window);
        m_content.resize(m_window.size());
    }

    QWidget* chatPage() const override { return const_cast<QWidget*>(&m_window); }
    QWidget* dialogHost() const override { return const_cast<QWidget*>(&m_content); }
    void showUpdateTip(std::function<void()>, std::function<void()> install) override
    {
        QTimer::singleShot(0, this, install);
    }
    void hideUpdateTip() override {}
    bool isPlaying() const override { return false; }
    std::string updatePageSession() const override { return "session"; }
    void releaseSingleInstance() override { m_lock.reset(); }
    void acquireSingleInstance() override
    {
        m_lock = platform::InstanceLock::tryAcquire(instanceName());
    }

    bool lock()
    {
        m_lock = platform::InstanceLock::tryAcquire(instanceName());
        return m_lock.has_value();
    }

private:
    QWidget m_window;
    QWidget m_content;
    std::optional<platform::InstanceLock> m_lock;
};

QString readVersion()
{
    QFile file(QDir(QCoreApplication::applicationDirPath()).filePath("version"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

/// Trusts the extra certificate authority that services.json names, as the program does.
void trustServices()
{
    QFile ca(QString::fromStdString(
        lumiaro::ServiceSettings::current()->file("extra_ca_file").string()));
    if (!ca.open(QIODevice::ReadOnly))
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

void startLog(const QString& version)
{
    const QString folder = qEnvironmentVariable("LUMIARO_TEST_LOG_FOLDER") + "/" + version;
    QDir().mkpath(folder + "/config");
    Trovik::TrovikLoggerProxy::defaultProxy().setTrovikLogger(
        {folder.toStdString(), (folder + "/config").toStdString(), "update-test"});
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString version = readVersion();
    startLog(version);
    TestHost host;
    if (!host.lock())
        return 3;

    const QDir root(QFileInfo(QCoreApplication::applicationDirPath()).absolutePath());
    QFile ran(root.filePath("ran-" + version));
    if (ran.open(QIODevice::WriteOnly))
        ran.write(QByteArray::number(QCoreApplication::applicationPid()));
    ran.close();

    QTimer flush;
    QObject::connect(&flush, &QTimer::timeout,
                     [] { Trovik::TrovikLoggerProxy::defaultProxy().flushLog(true); });
    flush.start(kLogFlushMs);

    trustServices();
    StowbyResources resources;
    resources.initialize("update-test-device", version.toStdString());
    AppUpdateManager updater(resources);
    updater.start(&host, version.toStdString(), QCoreApplication::applicationDirPath());
    const int code = app.exec();
    updater.stopTriggers();
    Trovik::TrovikLoggerProxy::defaultProxy().flushLog(true);
    return code;
}
