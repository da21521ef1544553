#pragma once

#include "net/WireFwd.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class TokenRenewal;

/// The signed-in user's two tokens, and the credentials signed with them.
///
/// Tokens are replaced on the GUI thread; everything else may be called from any thread.
class UserAuth {
public:
    using RenewalCallback = std::function<void(bool renewed)>;

    static UserAuth& instance();

    /// Takes the remembered tokens as they are, expired or not.
    void loadTokens();
    /// Takes a freshly issued pair into memory; false unless both tokens are valid.
    bool saveAuthTokens(const nexo::qz::common::AuthTokens& tokens);
    /// Remembers the pair for the next start; false when there is none.
    bool persistAuthTokens();
    /// Forgets the pair in memory and on disk. A renewal in flight fails.
    void clearAuthTokens();

    bool isAccessTokenValid() const;
    bool isRefreshTokenValid() const;
    /// Changes with each sign-in and logout, but not with a renewal: compare it to recognise an
    /// answer that was meant for an earlier session.
    quint64 generation() const { return m_generation; }

    /// Empty without a valid access token. Starts a renewal when under six hours are left.
    nexo::qz::common::AuthInfo authInfoWithAccessToken();
    nexo::qz::common::AuthInfo authInfoWithRefreshToken() const;

    /// Renews the access token, or joins the renewal in flight. Waiters are called in order, each
    /// on the thread of its `context` and only while that lives. Within a minute of the last
    /// start nothing is sent, and `done` gets false at once.
    void refreshToken(const QObject* context = nullptr, RenewalCallback done = {});

    static std::string buildSignature(const nexo::qz::common::UserInfo& user, qint64 timestampMs,
                                      const std::string& token);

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

    static bool checkValid(const Token& token, const char* logPrefix);
    static bool checkIssued(const Token& token, const char* name);
    Tokens tokens() const;
    void replaceTokens(Tokens tokens);
    void applyRefreshedTokens(const nexo::qz::common::TokenInfo& accessToken);
    void notifyRefreshWaiters(bool renewed);

    // Never held together, nor while a callback runs.
    mutable std::mutex m_tokensMutex;
    Tokens m_tokens;
    std::atomic<quint64> m_generation = 0;

    std::mutex m_refreshMutex;
    TokenRenewal* m_renewal = nullptr; // The one in flight; it deletes itself.
    qint64 m_lastRefreshStartMs = 0;
};
