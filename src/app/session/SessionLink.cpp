#include "app/session/SessionLink.h"

#include "app/device/TamselSdk.h"
#include "core/config/GlobalConfig.h"
#include "net/SessionStore.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace lumiaro {
namespace {

using Delivery = std::function<void(const QString& id)>;

/// The session's tokens and user in the global configuration store, encrypted on disk, so that
/// a restart finds the remembered user.
class ConfigSessionStore : public SessionStore {
public:
    QString accessToken() const override { return GlobalConfig::accessToken(); }
    bool setAccessToken(const QString& token) override
    {
        return GlobalConfig::setAccessToken(token);
    }
    QString refreshToken() const override { return GlobalConfig::refreshToken(); }
    bool setRefreshToken(const QString& token) override
    {
        return GlobalConfig::setRefreshToken(token);
    }
    qint64 accessTokenExpiry() const override { return GlobalConfig::accessTokenExpiry(); }
    bool setAccessTokenExpiry(qint64 expiryMs) override
    {
        return GlobalConfig::setAccessTokenExpiry(expiryMs);
    }
    qint64 refreshTokenExpiry() const override { return GlobalConfig::refreshTokenExpiry(); }
    bool setRefreshTokenExpiry(qint64 expiryMs) override
    {
        return GlobalConfig::setRefreshTokenExpiry(expiryMs);
    }
    QString userInfo() const override { return GlobalConfig::userInfo(); }
    bool setUserInfo(const QString& json) override { return GlobalConfig::setUserInfo(json); }
    bool rememberMe() const override { return GlobalConfig::rememberMe(); }
};

std::mutex g_waitingMutex;
std::vector<Delivery> g_waiting;

/// The kit calls plain functions: this one hands the id to whoever asked through the session.
void deliverToSession(const Tamsel::TamselIdRecord* record)
{
    const QString id =
        record ? QString::fromLatin1(record->q36, int(strnlen(record->q36, Tamsel::kQ36Size - 1)))
               : QString();
    std::vector<Delivery> waiting;
    {
        std::lock_guard lock(g_waitingMutex);
        waiting.swap(g_waiting);
    }
    for (const Delivery& deliver : waiting)
        deliver(id);
}

void queryDeviceId(const Delivery& deliver)
{
    {
        std::lock_guard lock(g_waitingMutex);
        g_waiting.push_back(deliver);
    }
    TamselSdk::global()->queryIds(deliverToSession);
}

}

void installConfigSessionStore()
{
    static ConfigSessionStore store;
    SessionStore::install(&store);
}

void startSession()
{
    installConfigSessionStore();
    UserSession::instance().init(queryDeviceId);
    UserAuth::instance().loadTokens();
}

QString signedInUserId()
{
    UserSession& session = UserSession::instance();
    return session.isLoggedIn() ? session.userId() : QString();
}

}
