#include "net/UserAuth.h"

#include "core/log/Log.h"
#include "net/SessionStore.h"
#include "net/TokenRenewal.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>

namespace {

constexpr char kTag[] = "UserAuth";
/// An access token with less left than this is renewed in the background.
constexpr qint64 kRenewAheadMs = 6LL * 60 * 60 * 1000;
/// The shortest time between the starts of two renewals.
constexpr qint64 kRenewalSpacingMs = 60000;

long long asLong(qint64 value)
{
    return static_cast<long long>(value);
}

}

UserAuth& UserAuth::instance()
{
    static UserAuth auth;
    return auth;
}

void UserAuth::forgetLastRenewal()
{
    std::lock_guard lock(m_refreshMutex);
    m_lastRefreshStartMs = 0;
}

void UserAuth::setClock(Clock clock)
{
    std::lock_guard lock(m_clockMutex);
    m_clock = std::move(clock);
}

qint64 UserAuth::nowMs() const
{
    Clock clock;
    {
        std::lock_guard lock(m_clockMutex);
        clock = m_clock;
    }
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

UserAuth::Tokens UserAuth::tokens() const
{
    std::lock_guard lock(m_tokensMutex);
    return m_tokens;
}

quint64 UserAuth::tokenGeneration() const
{
    std::lock_guard lock(m_tokensMutex);
    return m_generation;
}

void UserAuth::loadTokens()
{
    const SessionStore& store = SessionStore::current();
    Tokens loaded;
    if (const QString access = store.accessToken(); !access.isEmpty()) {
        loaded.access = {access.toStdString(), store.accessTokenExpiry()};
        writeLog(LogInfo, kTag, "从存储加载 accessToken，过期时间戳: %lld",
                 asLong(loaded.access.expiryMs));
    }
    if (const QString refresh = store.refreshToken(); !refresh.isEmpty()) {
        loaded.refresh = {refresh.toStdString(), store.refreshTokenExpiry()};
        writeLog(LogInfo, kTag, "从存储加载 refreshToken，过期时间戳: %lld",
                 asLong(loaded.refresh.expiryMs));
    }
    std::lock_guard lock(m_tokensMutex);
    m_tokens = std::move(loaded);
    ++m_generation;
}

bool UserAuth::checkValid(const Token& token, const char* logPrefix) const
{
    const qint64 now = nowMs();
    if (token.isValidAt(now))
        return true;
    writeLog(LogInfo, kTag, "%s无效，empty=%d, expire_time=%lld, now=%lld", logPrefix,
             token.text.empty() ? 1 : 0, asLong(token.expiryMs), asLong(now));
    return false;
}

bool UserAuth::isAccessTokenValid() const
{
    return checkValid(tokens().access, "isAccessTokenValid: accessToken");
}

bool UserAuth::isRefreshTokenValid() const
{
    return checkValid(tokens().refresh, "isRefreshTokenValid: refreshToken");
}

bool UserAuth::saveAuthTokens(const nexo::qz::common::AuthTokens& issued)
{
    const qint64 now = nowMs();
    const auto valid = [now](bool present, const nexo::qz::common::TokenInfo& info) {
        return present && Token{info.token(), info.expire_time()}.isValidAt(now);
    };
    bool ok = valid(issued.has_access_token(), issued.access_token());
    if (!ok) {
        writeLog(LogInfo, kTag,
                 "isTokenValid: accessToken 无效或已过期，expire_time=%lld, now=%lld",
                 asLong(issued.access_token().expire_time()), asLong(now));
    } else if (!(ok = valid(issued.has_refresh_token(), issued.refresh_token()))) {
        writeLog(LogInfo, kTag,
                 "isTokenValid: refreshToken 无效或已过期，expire_time=%lld, now=%lld",
                 asLong(issued.refresh_token().expire_time()), asLong(now));
    }
    if (!ok) {
        writeLog(LogInfo, kTag, "saveAuthTokens: 令牌校验失败，不进行保存");
        return false;
    }
    Tokens fresh{{issued.access_token().token(), issued.access_token().expire_time()},
                 {issued.refresh_token().token(), issued.refresh_token().expire_time()}};
    {
        std::lock_guard lock(m_tokensMutex);
        m_tokens = std::move(fresh);
        ++m_generation;
    }
    // A renewal still on its way was signed with the pair before: a refusal of that one must not
    // end the session that this pair begins.
    abandonRenewal();
    writeLog(LogInfo, kTag,
             "saveAuthTokens: 令牌已更新到内存，accessToken过期时间戳=%lld ms，"
             "refreshToken过期时间戳=%lld ms",
             asLong(issued.access_token().expire_time()),
             asLong(issued.refresh_token().expire_time()));
    return true;
}

bool UserAuth::persistAuthTokens()
{
    const Tokens current = tokens();
    // A pair is only ever held with both texts: an empty one is a token that is not there.
    if (current.access.text.empty() || current.refresh.text.empty()) {
        writeLog(LogWarning, kTag, "persistAuthTokens: 内存中令牌不完整，跳过持久化");
        return false;
    }
    SessionStore& store = SessionStore::current();
    store.setAccessToken(QString::fromStdString(current.access.text));
    store.setRefreshToken(QString::fromStdString(current.refresh.text));
    store.setAccessTokenExpiry(current.access.expiryMs);
    store.setRefreshTokenExpiry(current.refresh.expiryMs);
    writeLog(LogInfo, kTag,
             "persistAuthTokens: 令牌已持久化，accessToken过期时间戳=%lld ms，"
             "refreshToken过期时间戳=%lld ms",
             asLong(current.access.expiryMs), asLong(current.refresh.expiryMs));
    return true;
}

void UserAuth::clearAuthTokens()
{
    {
        std::lock_guard lock(m_tokensMutex);
        m_tokens = {};
        ++m_generation;
    }
    abandonRenewal();
    SessionStore& store = SessionStore::current();
    store.setAccessToken({});
    store.setRefreshToken({});
    store.setAccessTokenExpiry(0);
    store.setRefreshTokenExpiry(0);
    writeLog(LogInfo, kTag, "clearAuthTokens: 所有令牌已清除");
}

void UserAuth::abandonRenewal()
{
    TokenRenewal* abandoned = nullptr;
    {
        std::lock_guard lock(m_refreshMutex);
        std::swap(abandoned, m_renewal);
    }
    if (abandoned)
        abandoned->abandon();
}

nexo::qz::common::AuthInfo UserAuth::signedWith(const std::string& token) const
{
    nexo::qz::common::AuthInfo info;
    *info.mutable_user_info() = UserSession::instance().userInfo();
    info.set_timestamp(nowMs());
    info.set_signature(buildSignature(info.user_info(), info.timestamp(), token));
    return info;
}

nexo::qz::common::AuthInfo UserAuth::authInfoWithAccessToken()
{
    const Token access = tokens().access;
    const qint64 now = nowMs();
    if (!access.isValidAt(now)) {
        writeLog(LogInfo, kTag,
                 "authInfoWithAccessToken: accessToken不存在或已过期，返回空AuthInfo");
        return {};
    }
    if (access.expiryMs - now < kRenewAheadMs)
        refreshToken();
    return signedWith(access.text);
}

nexo::qz::common::AuthInfo UserAuth::authInfoWithRefreshToken() const
{
    const Token refresh = tokens().refresh;
    if (refresh.text.empty()) {
        writeLog(LogInfo, kTag, "authInfoWithRefreshToken: refreshToken为空，返回空AuthInfo");
        return {};
    }
    return signedWith(refresh.text);
}

std::string UserAuth::buildSignature(const nexo::qz::common::UserInfo& user, qint64 timestampMs,
                                     const std::string& token)
{
    const std::string text = user.user_id() + user.tamsel36() + std::to_string(timestampMs) + token;
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

void UserAuth::refreshToken(const QObject* context, RenewalCallback done)
{
    const qint64 now = nowMs();
    quint64 generation = 0;
    {
        std::lock_guard tokensLock(m_tokensMutex);
        generation = m_generation;
    }
    std::unique_lock lock(m_refreshMutex);
    const auto wait = [&] {
        if (!done)
            return;
        const QObject* receiver = context ? context : static_cast<const QObject*>(m_renewal);
        QObject::connect(m_renewal, &TokenRenewal::finished, receiver,
                         [done](bool renewed) { done(renewed); });
    };
    if (m_renewal) {
        writeLog(LogInfo, kTag, "refreshToken: 已有刷新请求正在执行，加入等待队列");
        wait();
        return;
    }
    // A start later than now was made before the clock was set back: it holds nothing back, or
    // every renewal would be refused until the clock reached that start again.
    const qint64 sinceLastStart = now - m_lastRefreshStartMs;
    if (sinceLastStart >= 0 && sinceLastStart < kRenewalSpacingMs) {
        lock.unlock();
        if (done)
            done(false);
        return;
    }
    m_lastRefreshStartMs = now;
    m_renewal = TokenRenewal::create(
        [this, generation](TokenRenewal& renewal,
                           const nexo::qz::e_proxy::RefreshTokenRsp* response) {
            applyRefreshedTokens(renewal, generation, response);
        });
    wait();
    TokenRenewal* renewal = m_renewal;
    lock.unlock();

    // Callers arriving meanwhile join this renewal; it is only sent once the refresh token
    // turns out usable.
    const bool usable = isRefreshTokenValid();
    if (!usable) {
        writeLog(LogInfo, kTag, "refreshToken: refreshToken为空或已过期，返回false");
        UserSession::instance().requestForcedLogout({});
    }
    std::lock_guard again(m_refreshMutex);
    if (m_renewal != renewal)
        return; // a logout has dropped it and told its waiters
    if (usable) {
        renewal->send();
        return;
    }
    m_renewal = nullptr;
    renewal->abandon();
}

void UserAuth::applyRefreshedTokens(TokenRenewal& renewal, quint64 generation,
                                    const nexo::qz::e_proxy::RefreshTokenRsp* response)
{
    {
        std::lock_guard lock(m_refreshMutex);
        if (m_renewal == &renewal)
            m_renewal = nullptr;
    }
    if (response == nullptr) {
        writeLog(LogInfo, kTag, "refreshToken: 网络请求失败或鉴权失败，rsp为空");
        renewal.finish(false);
        return;
    }
    // Only the access token is taken: the refresh token the client holds stays, whatever the
    // server sends along.
    const nexo::qz::common::TokenInfo* access =
        response->has_tokens() && response->tokens().has_access_token()
            ? &response->tokens().access_token()
            : nullptr;
    const qint64 now = nowMs();
    if (access == nullptr || !Token{access->token(), access->expire_time()}.isValidAt(now)) {
        writeLog(LogInfo, kTag, "refreshToken: RefreshTokenRsp中没有返回有效的accessToken");
        renewal.finish(false);
        return;
    }
    {
        std::lock_guard lock(m_tokensMutex);
        if (generation != m_generation) {
            writeLog(LogInfo, kTag, "refreshToken: 会话已变更，丢弃刷新结果");
            renewal.finish(false);
            return;
        }
        m_tokens.access = {access->token(), access->expire_time()};
    }
    const bool persist =
        UserSession::instance().isLoggedIn() && SessionStore::current().rememberMe();
    if (persist) {
        SessionStore::current().setAccessToken(QString::fromStdString(access->token()));
        SessionStore::current().setAccessTokenExpiry(access->expire_time());
    }
    writeLog(LogInfo, kTag, "refreshToken: accessToken刷新成功，新过期时间戳=%lld ms, 持久化=%s",
             asLong(access->expire_time()), persist ? "是" : "否");
    renewal.finish(true);
}
