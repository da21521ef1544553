#include "net/Gateway.h"

#include "core/log/Log.h"
#include "sdk/services/ServiceSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gateway {
namespace {

constexpr char kTag[] = "Network";
constexpr char kDefaultChannelId[] = "100100100";

struct Context {
    std::mutex mutex;
    std::string environment = "production";
    QString channelId = QString::fromLatin1(kDefaultChannelId);
};

Context& context()
{
    static Context shared;
    return shared;
}

std::string environmentName()
{
    std::lock_guard lock(context().mutex);
    return context().environment;
}

QUrl baseUrl()
{
    const std::string base =
        lumiaro::ServiceSettings::current()->text("environments/" + environmentName() + "/gateway");
    return QUrl(QString::fromStdString(base));
}

QUrl withPath(QUrl url, const QString& path)
{
    if (url.isEmpty())
        return {};
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + path);
    return url;
}

QList<QSslCertificate> extraAuthorities()
{
    // Read again only when the settings are.
    static std::mutex mutex;
    static std::shared_ptr<const lumiaro::ServiceSettings> readFrom;
    static QList<QSslCertificate> authorities;

    const std::shared_ptr<const lumiaro::ServiceSettings> settings =
        lumiaro::ServiceSettings::current();
    std::lock_guard lock(mutex);
    if (settings == readFrom)
        return authorities;
    readFrom = settings;
    authorities.clear();
    const std::filesystem::path file = settings->file("extra_ca_file");
    if (file.empty())
        return authorities;
    const lumiaro::ServiceSettings::FileText pem =
        settings->fileText("extra_ca_file", lumiaro::ServiceSettings::kLargestAuthorityFile);
    if (!pem.problem.empty()) {
        writeLog(LogWarning, kTag, "%s", pem.problem.c_str());
        return authorities;
    }
    authorities = QSslCertificate::fromData(QByteArray::fromStdString(pem.text), QSsl::Pem);
    if (authorities.isEmpty())
        writeLog(LogWarning, kTag, "extra_ca_file holds no certificate: %s",
                 qUtf8Printable(QString::fromStdU16String(file.u16string())));
    return authorities;
}

/// True when `authority` is among `known`. Compared by their encoded form: comparing the
/// certificates themselves makes the TLS library work out the extensions and fingerprint of every
/// system authority, milliseconds that the first TLS request waits for. The search runs from the
/// back, where the extra authorities sit once added.
bool holds(const QList<QSslCertificate>& known, const QSslCertificate& authority)
{
    const QByteArray encoded = authority.toDer();
    return std::any_of(known.crbegin(), known.crend(),
                       [&](const QSslCertificate& one) { return one.toDer() == encoded; });
}

QSslConfiguration addingExtraAuthorities(QSslConfiguration tls)
{
    // Listing the configuration's authorities reads the system's store: not for nothing.
    const QList<QSslCertificate> extra = extraAuthorities();
    if (extra.isEmpty())
        return tls;
    const QList<QSslCertificate> known = tls.caCertificates();
    QList<QSslCertificate> missing;
    for (const QSslCertificate& authority : extra)
        if (!holds(known, authority))
            missing.append(authority);
    if (!missing.isEmpty())
        tls.addCaCertificates(missing);
    return tls;
}

/// The default configuration with the extra authority, worked out on a worker from the moment the
/// trust is asked for: reading the system's authorities takes tens of milliseconds that the GUI
/// thread would otherwise spend at its first TLS request.
std::shared_future<QSslConfiguration> g_preparedDefault;
std::atomic<bool> g_trustByDefault{false};

/// The sends of the application's thread that asked for the trust while the worker was still
/// reading, in the order asked. They run once it is done, through `g_settler`, an object of that
/// thread, or with the next send that finds the read done, whichever comes first.
struct PendingSend {
    QPointer<QObject> context;
    std::function<void()> send;
};
std::mutex g_pendingMutex;
std::vector<PendingSend> g_pending;
bool g_trustSettled = false;
QObject* g_settler = nullptr;

/// Application's thread.
void runPendingSends()
{
    std::vector<PendingSend> due;
    {
        std::lock_guard lock(g_pendingMutex);
        due.swap(g_pending);
        g_trustSettled = true;
    }
    for (PendingSend& pending : due)
        if (pending.context)
            pending.send();
}

/// True when a send on this thread is to wait for the read: only the application's thread goes
/// on meanwhile, since elsewhere a wait holds up nothing that the user sees.
bool sendWaits()
{
    {
        std::lock_guard lock(g_pendingMutex);
        if (!g_trustByDefault.load() || !g_settler || g_trustSettled
            || QThread::currentThread() != g_settler->thread())
            return false;
    }
    if (g_preparedDefault.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return true;
    // Read, but the settler has not been told yet: what waits leaves first.
    runPendingSends();
    return false;
}

void prepareDefaultTrust()
{
    QCoreApplication* const application = QCoreApplication::instance();
    if (application)
        g_settler = new QObject(application);
    // A thread of its own: on the shared pool it could wait behind the start-up's picture decodes.
    g_preparedDefault =
        std::async(std::launch::async, [settler = g_settler] {
            QSslConfiguration tls =
                addingExtraAuthorities(QSslConfiguration::defaultConfiguration());
            if (settler)
                QMetaObject::invokeMethod(settler, &runPendingSends, Qt::QueuedConnection);
            return tls;
        }).share();
    // The read runs inside Qt's network and plug-in code: an application object that ends before
    // the first TLS request waits for it first, and so also for its settler to have been told.
    if (application)
        qAddPostRoutine([] {
            g_preparedDefault.wait();
            std::lock_guard lock(g_pendingMutex);
            g_settler = nullptr;
            g_trustSettled = true;
            g_pending.clear();
        });
}

void installDefaultTrustOnce()
{
    if (!g_trustByDefault.load())
        return;
    static std::once_flag installed;
    std::call_once(installed,
                   [] { QSslConfiguration::setDefaultConfiguration(g_preparedDefault.get()); });
}

}

void setEnvironmentName(const std::string& name)
{
    std::lock_guard lock(context().mutex);
    context().environment = name;
}

QUrl clientUrl()
{
    return withPath(baseUrl(), QStringLiteral("/client"));
}

QUrl websocketUrl()
{
    QUrl url = withPath(baseUrl(), QStringLiteral("/ws"));
    if (url.scheme() == QLatin1StringView("https"))
        url.setScheme(QStringLiteral("wss"));
    return url;
}

bool usesTls(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1StringView("https") || scheme == QLatin1StringView("wss");
}

QSslConfiguration withServiceTrust(QSslConfiguration tls)
{
    installDefaultTrustOnce();
    return addingExtraAuthorities(std::move(tls));
}

void whenTrustReady(QObject* context, std::function<void()> send)
{
    if (sendWaits()) {
        std::lock_guard lock(g_pendingMutex);
        g_pending.push_back({context, std::move(send)});
        return;
    }
    send();
}

void trustServicesByDefault()
{
    static std::once_flag asked;
    std::call_once(asked, [] {
        prepareDefaultTrust();
        g_trustByDefault.store(true);
    });
}

void setChannelId(const QString& channelId)
{
    std::lock_guard lock(context().mutex);
    context().channelId = channelId;
}

QString channelId()
{
    std::lock_guard lock(context().mutex);
    return context().channelId;
}

}
