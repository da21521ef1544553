#include "support/desktop/LoginManagerBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>

#include <utility>

namespace testing_support {
namespace {

constexpr char kService[] = "org.freedesktop.login1";
constexpr char kManagerPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
constexpr char kSessionInterface[] = "org.freedesktop.login1.Session";
constexpr char kConnectionName[] = "test-login-manager";
constexpr int kStartTimeoutMs = 10000;

/// The system bus of this process. The bus library reads where it lies once, when the first bus
/// of any kind is opened, which the application object may do: so it is named before main.
QByteArray systemBusAddress()
{
    static const QByteArray address = "unix:path=" + QDir::tempPath().toUtf8()
                                      + "/lumiaro-system-bus-"
                                      + QByteArray::number(QCoreApplication::applicationPid());
    return address;
}

[[maybe_unused]] const bool kSystemBusNamed =
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBusAddress());

QProcess* theDaemon = nullptr;

void stopDaemon()
{
    theDaemon->terminate();
    theDaemon->waitForFinished();
    delete std::exchange(theDaemon, nullptr);
}

/// Starts the bus daemon on the first call; false when it does not listen.
bool daemonListens()
{
    if (theDaemon)
        return theDaemon->state() == QProcess::Running;
    const QByteArray address = systemBusAddress();
    QFile::remove(QString::fromUtf8(address.sliced(address.indexOf('=') + 1)));
    theDaemon = new QProcess;
    qAddPostRoutine(stopDaemon);
    theDaemon->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--address=") + QString::fromUtf8(address),
                      QStringLiteral("--print-address=1")});
    // The address is printed once the bus listens.
    return theDaemon->waitForStarted(kStartTimeoutMs)
           && theDaemon->waitForReadyRead(kStartTimeoutMs);
}

void send(const QDBusConnection& bus, const char* path, const char* interface, const char* name,
          const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(name));
    message.setArguments(arguments);
    bus.send(message);
}

}

/// The manager's object. It lives on a thread of its own, so that the program's blocking calls
/// from the GUI thread are answered.
class LoginManagerBus::Objects : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusObjectPath GetSessionByPID(uint)
    {
        return QDBusObjectPath(QString::fromLatin1(kSessionPath));
    }
};

LoginManagerBus::LoginManagerBus(Manager manager)
{
    if (!daemonListens())
        return;
    m_bus = QDBusConnection::connectToBus(QString::fromLatin1(systemBusAddress()),
                                          QString::fromLatin1(kConnectionName));
    if (manager == Manager::Absent || !m_bus.isConnected())
        return;
    m_objects = std::make_unique<Objects>();
    m_objects->moveToThread(&m_thread);
    m_thread.start();
    m_bus.registerObject(QString::fromLatin1(kManagerPath), m_objects.get(),
                         QDBusConnection::ExportAllSlots);
    m_bus.registerService(QString::fromLatin1(kService));
}

LoginManagerBus::~LoginManagerBus()
{
    if (m_bus.isConnected()) {
        // Answered before the next case asks whether a login manager is there.
        m_bus.unregisterService(QString::fromLatin1(kService));
        m_bus.unregisterObject(QString::fromLatin1(kManagerPath));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kConnectionName));
    }
    m_thread.quit();
    m_thread.wait();
}

void LoginManagerBus::announceSleep(bool starting)
{
    send(m_bus, kManagerPath, kManagerInterface, "PrepareForSleep", {starting});
}

void LoginManagerBus::announceUnlock()
{
    send(m_bus, kSessionPath, kSessionInterface, "Unlock");
}

void LoginManagerBus::announceLock()
{
    send(m_bus, kSessionPath, kSessionInterface, "Lock");
}

}

#include "LoginManagerBus.moc"
