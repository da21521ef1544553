#pragma once

#include "net/SessionStore.h"
#include "support/server/LocalServer.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace test {

/// Gives the session its device id, as the program does when it starts.
void startSession(const QString& deviceId = QStringLiteral("d1"));

/// Signs `user` in as the login page does: a code from the page of `messenger` ("yq" or
/// "parlex"), then `Auth` and `Login`; then makes their settings the current ones. The answer to
/// `Auth`'s caller, or {false, 0} when none came.
std::pair<bool, int> signIn(LocalServer& server, const QString& user = kDemoUser,
                            const QString& messenger = QStringLiteral("yq"));

/// Signs out, and no user's settings are current any more.
void signOut();

/// The local server and a started session with a store of its own, so that nobody an earlier case
/// signed in is remembered; nobody is signed in yet.
class WithSession : public testing::Test {
protected:
    explicit WithSession(const QString& deviceId = QStringLiteral("d1"));
    ~WithSession() override;

    /// Signs `user` in through `messenger`; a sign-in that fails fails the test.
    void signIn(const QString& user = kDemoUser, const QString& messenger = QStringLiteral("yq"));
    void signOut();

    LocalServer server;

private:
    MemorySessionStore m_store;
};

/// The demo user signed in from the start, and signed out at the end.
class SignedIn : public WithSession {
protected:
    explicit SignedIn(const QString& deviceId = QStringLiteral("d1"));
    ~SignedIn() override;
};

}
