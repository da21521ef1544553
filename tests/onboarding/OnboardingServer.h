#pragma once

#include "support/server/LocalServer.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

/// Runs the event loop until `done` holds; false after 20 s.
bool waitUntil(const std::function<bool()>& done);

/// The local server and a signed-in demo user, whose databases and agent list start empty.
class SignedIn : public testing::Test {
protected:
    SignedIn();
    ~SignedIn() override;

    void signIn(const QString& user = test::kDemoUser);
    void signOut();

    /// The next call of `function` is answered with these bytes and results.
    void answerNext(const QString& function, const std::string& buffer, int funRet = 0);
    /// The next call of `function` waits for `server.release`.
    void holdNext(const QString& function);

    test::LocalServer server;
};
