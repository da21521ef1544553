#pragma once

#include "net/WireFwd.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QObject;
class TokenRenewal;

/// The signed-in user's two tokens, and the credentials signed with them. Any thread.
class UserAuth {
public:
    using RenewalCallback = std::function<void(bool renewed)>;
    using Clock = std::function<qint64()>;

    static UserAuth& instance();

    /// Takes the remembered tokens as they are, expired or not.
    void loadTokens();
    /// Takes a freshly issued pair into memory; false, and nothing changed, unless both are valid.
    /// A renewal in flight for the pair before fails, and what it brings is never looked at.
    bool saveAuthTokens(const nexo::qz::common::AuthTokens& tokens);
    /// Remembers the pair for the next start; false when there is none.
    bool persistAuthTokens();
    /// Forgets the pair in memory and in the store. A renewal in flight fails, and what it would
    /// have brought is never stored.
    void clearAuthTokens();

    bool isAccessTokenValid() const;
    bool isRefreshTokenValid() const;
    /// Moves on with every new pair and every logout, but not with a renewal: a call can tell by
    /// it whether the pair it was signed with still belongs to the session of now.
    quint64 tokenGeneration() const;

    /// Empty without a valid access token. Starts a renewal when under six hours are left.
    nexo::qz::common::AuthInfo authInfoWithAccessToken();
    /// Empty without a refresh token; its expiry is the server's to judge.
    nexo::qz::common::AuthInfo authInfoWithRefreshToken() const;

    /// Renews the access token, or joins the renewal in flight. Waiters are called in order, each
    /// on the thread of its `context` and only while that lives (without one, on the GUI thread).
    /// Within a minute of the last start nothing is sent, and `done` gets false at once.
    void refreshToken(const QObject* context = nullptr, RenewalCallback done = {});
    /// Forgets when the last renewal started, as in a new process. For tests that renew in
    /// several cases of one process.
    void forgetLastRenewal();

    static std::string buildSignature(const nexo::qz::common::UserInfo& user, qint64 timestampMs,
                                      const std::string& token);

    /// Where the time comes from, in ms since the epoch: the system clock unless replaced.
    void setClock(Clock clock);
    qint64 nowMs() const;

private:
    struct Token {
        std::string text;
        qint64 expiryMs = 0;

        bool isValidAt(qint64 nowMs) const { return !text.empty() && nowMs < expiryMs; }
    };
    struct Tokens {
        Token access;
        Token refresh;
    };

    UserAuth() = default;

    bool checkValid(const Token& token, const char* logPrefix) const;
    Tokens tokens() const;
    nexo::qz::common::AuthInfo signedWith(const std::string& token) const;
    /// Drops the renewal in flight, if any; its waiters learn of a failure.
    void abandonRenewal();
    void applyRefreshedTokens(TokenRenewal& renewal, quint64 generation,
                              const nexo::qz::e_proxy::RefreshTokenRsp* response);

    // Never held together, nor while a callback runs.
    mutable std::mutex m_tokensMutex;
    Tokens m_tokens;
    /// Moves on with every new pair and every logout, so that a late renewal is recognised.
    quint64 m_generation = 0;

    mutable std::mutex m_refreshMutex;
    TokenRenewal* m_renewal = nullptr; // The one in flight; it deletes itself.
    qint64 m_lastRefreshStartMs = 0;

    mutable std::mutex m_clockMutex;
    Clock m_clock;
};
