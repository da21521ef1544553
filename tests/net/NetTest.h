#pragma once

#include "net/NyoPbRequest.h"
#include "net/ReplyCallbacks.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace common = nexo::qz::common;
namespace proxy = nexo::qz::e_proxy;
using nexo::qz::e_connect_server::Reply;
using nexo::qz::e_connect_server::Request;

/// What one call brought back.
struct Outcome {
    std::optional<Reply> reply;
    std::optional<std::pair<int, QString>> failure;

    bool arrived() const { return reply || failure; }
    ReplyCallback onSuccess();
    FailureCallback onFailure();
};

/// The local server, and a device id for the session; nobody is signed in yet.
class NetTest : public test::WithSession {
protected:
    NetTest();
    ~NetTest() override;

    /// Signs `user` in as the login page does. The answer to `Auth`'s caller.
    std::pair<bool, int> signIn(const QString& user = test::kDemoUser);
    /// Makes the server issue tokens that end `accessMs` after they are issued.
    void setAccessLifetime(qint64 accessMs);
    /// Signs in with an access token that expires at once on the client too.
    void signInWithExpiringAccess();

    NyoPbRequest request;
};

/// Someone signed in.
class SignedIn : public NetTest {
protected:
    void SetUp() override;
};
