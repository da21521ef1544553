#pragma once

#include <QString>

#include <mutex>

/// Where the session keeps what a restart needs: the tokens, the user and whether to remember
/// them. The program gives it the configuration store; until it does, nothing outlives the
/// process. Every member may be called from any thread.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    virtual QString accessToken() const = 0;
    virtual bool setAccessToken(const QString& token) = 0;
    virtual QString refreshToken() const = 0;
    virtual bool setRefreshToken(const QString& token) = 0;
    /// In milliseconds since the epoch; 0 when none is stored.
    virtual qint64 accessTokenExpiry() const = 0;
    virtual bool setAccessTokenExpiry(qint64 expiryMs) = 0;
    virtual qint64 refreshTokenExpiry() const = 0;
    virtual bool setRefreshTokenExpiry(qint64 expiryMs) = 0;

    /// The remembered user as compact JSON; empty when none is stored.
    virtual QString userInfo() const = 0;
    virtual bool setUserInfo(const QString& json) = 0;

    /// True unless the user said otherwise.
    virtual bool rememberMe() const = 0;

    /// The store in use; never null.
    static SessionStore& current();
    /// Replaces the store in use with `store`, which must outlive every later call. Null goes back
    /// to the memory store.
    static void install(SessionStore* store);
};

/// Keeps everything in memory: for a process without a configuration store, and for tests.
class MemorySessionStore : public SessionStore {
public:
    QString accessToken() const override;
    bool setAccessToken(const QString& token) override;
    QString refreshToken() const override;
    bool setRefreshToken(const QString& token) override;
    qint64 accessTokenExpiry() const override;
    bool setAccessTokenExpiry(qint64 expiryMs) override;
    qint64 refreshTokenExpiry() const override;
    bool setRefreshTokenExpiry(qint64 expiryMs) override;
    QString userInfo() const override;
    bool setUserInfo(const QString& json) override;
    bool rememberMe() const override;

    void setRememberMe(bool remember);

private:
    struct Values {
        QString accessToken;
        QString refreshToken;
        qint64 accessTokenExpiry = 0;
        qint64 refreshTokenExpiry = 0;
        QString userInfo;
        bool rememberMe = true;
    };

    template <typename Member>
    auto get(Member member) const;
    template <typename Member, typename Value>
    bool set(Member member, const Value& value);

    mutable std::mutex m_mutex;
    Values m_values;
};
