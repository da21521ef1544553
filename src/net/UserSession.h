#pragma once

#include "net/ReplyCallbacks.h"
#include "net/WireFwd.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class NyoPbRequest;

/// Who is signed in, and the calls that establish a session.
///
/// The accessors, `onDeviceId` and the logout requests may be called from any thread; the rest
/// belongs to the GUI thread.
class UserSession : public QObject {
    Q_OBJECT

public:
    using UserInfo = nexo::qz::common::UserInfo;
    /// On failure `code` is the server's result, `kLocalFailure` when `Auth` did not reach the
    /// server, or 0. `resultcode::kInvitationRequired` asks for a second `authWithCode`.
    using AuthCallback = std::function<void(bool ok, int code)>;
    /// Asks for the device id, which it hands to its argument at once, later or never, on any
    /// thread.
    using DeviceIdQuery = std::function<void(std::function<void(const QString& id)>)>;

    static UserSession& instance();

    /// Restores the remembered user at start-up, without counting them as logged in. Without a
    /// query the device id stays empty until `onDeviceId`.
    void init(const DeviceIdQuery& queryDeviceId = {});
    void onDeviceId(const QString& id);
    /// Resumes the remembered session, once the login flow has found its refresh token valid.
    void markLoggedIn();

    bool isLoggedIn() const;
    UserInfo userInfo() const;
    QString userId() const;
    /// A `UserIdType`; 0 unless logged in.
    int userIdType() const;
    /// Empty until the device id has arrived.
    QString tamsel36() const;

    /// Signs in with a code of the `AuthType` `authType`; `done` runs once. The phone number is
    /// for `AUTH_TYPE_PHONE_NUM` only.
    void authWithCode(int authType, const QString& code, const QString& phoneNumber,
                      AuthCallback done);
    /// Saves the whole profile on the server, and takes it over once the server has, unless its
    /// user has signed out meanwhile. A refusal fails with the server's code and text; a transport
    /// failure with Qt's error value and no text.
    void submitUserInfo(const UserInfo& info, std::function<void()> onSuccess,
                        FailureCallback onFailure);

    /// The local part of a logout. Only the device id, client identity and channel survive it.
    void logout();
    /// Asks the login flow to sign the user out and show `message`; an empty one stands for the
    /// default text. Until the next logout or sign-in, later requests only log.
    void requestForcedLogout(const QString& message);
    /// Asks the login flow to sign the user out and open the login page again, with no message.
    void requestLogout();

signals:
    void userInfoChanged();
    /// The first step of `logout()`: close whatever belongs to the user, who is still set.
    void aboutToLogout();
    /// The server or an expired token has ended the session. Emitted from inside reply handlers,
    /// on any thread: log out on a later turn of the GUI thread's loop.
    void forcedLogoutRequested(const QString& message);
    /// Something the session cannot go on without has failed: log out on a later turn of the GUI
    /// thread's loop and open the login page again, with no message.
    void logoutRequested();

private:
    using Reply = nexo::qz::e_connect_server::Reply;
    enum class AuthStep { First, Invitation };
    enum class Persist { Never, IfRemembered };

    UserSession();
    ~UserSession() override;

    NyoPbRequest& request();
    void onAuthReply(const Reply& reply, AuthStep step, const AuthCallback& done);
    void login(const AuthCallback& done);
    void onLoginReply(const Reply& reply, const AuthCallback& done);
    void setUserInfo(const UserInfo& info, Persist persist);
    /// The caller holds the mutex.
    void updateUserInfo(const UserInfo& incoming);
    /// The caller holds the mutex.
    void setLocalFields(const char* caller);

    mutable std::mutex m_mutex;
    const std::unique_ptr<UserInfo> m_userInfo;
    bool m_loggedIn = false;
    std::atomic<bool> m_forcedLogoutRequested = false;
    NyoPbRequest* m_request = nullptr;
};
