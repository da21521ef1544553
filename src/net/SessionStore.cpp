#include "net/SessionStore.h"

#include "core/log/Log.h"

#include <atomic>

namespace {

constexpr char kTag[] = "GlobalConfig";

MemorySessionStore& memoryStore()
{
    static MemorySessionStore store;
    return store;
}

std::atomic<SessionStore*>& installed()
{
    static std::atomic<SessionStore*> store = nullptr;
    return store;
}

}

SessionStore& SessionStore::current()
{
    SessionStore* store = installed().load();
    return store ? *store : memoryStore();
}

void SessionStore::install(SessionStore* store)
{
    installed().store(store);
}

template <typename Member>
auto MemorySessionStore::get(Member member) const
{
    std::lock_guard lock(m_mutex);
    return m_values.*member;
}

template <typename Member, typename Value>
bool MemorySessionStore::set(Member member, const Value& value)
{
    std::lock_guard lock(m_mutex);
    m_values.*member = value;
    return true;
}

QString MemorySessionStore::accessToken() const
{
    return get(&Values::accessToken);
}

bool MemorySessionStore::setAccessToken(const QString& token)
{
    set(&Values::accessToken, token);
    writeLog(LogInfo, kTag, "accessToken 已保存");
    return true;
}

QString MemorySessionStore::refreshToken() const
{
    return get(&Values::refreshToken);
}

bool MemorySessionStore::setRefreshToken(const QString& token)
{
    set(&Values::refreshToken, token);
    writeLog(LogInfo, kTag, "refreshToken 已保存");
    return true;
}

qint64 MemorySessionStore::accessTokenExpiry() const
{
    return get(&Values::accessTokenExpiry);
}

bool MemorySessionStore::setAccessTokenExpiry(qint64 expiryMs)
{
    set(&Values::accessTokenExpiry, expiryMs);
    writeLog(LogInfo, kTag, "accessTokenExpiry 已保存: %lld", static_cast<long long>(expiryMs));
    return true;
}

qint64 MemorySessionStore::refreshTokenExpiry() const
{
    return get(&Values::refreshTokenExpiry);
}

bool MemorySessionStore::setRefreshTokenExpiry(qint64 expiryMs)
{
    set(&Values::refreshTokenExpiry, expiryMs);
    writeLog(LogInfo, kTag, "refreshTokenExpiry 已保存: %lld", static_cast<long long>(expiryMs));
    return true;
}

QString MemorySessionStore::userInfo() const
{
    return get(&Values::userInfo);
}

bool MemorySessionStore::setUserInfo(const QString& json)
{
    set(&Values::userInfo, json);
    writeLog(LogInfo, kTag, "userInfo 已保存");
    return true;
}

bool MemorySessionStore::rememberMe() const
{
    return get(&Values::rememberMe);
}

void MemorySessionStore::setRememberMe(bool remember)
{
    set(&Values::rememberMe, remember);
}
