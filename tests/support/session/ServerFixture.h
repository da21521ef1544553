#pragma once

#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"

#include <google/protobuf/message_lite.h>

#include <QString>

#include <gtest/gtest.h>

#include <functional>

/// The local server, and a session with a device id; `signIn` signs a demo user in.
class WithServer : public test::WithSession {
protected:
    ~WithServer() override;

    static QString userId();

    /// The next call of `function` is answered with `response` and these results.
    void answerNext(const QString& function, const google::protobuf::MessageLite& response,
                    int funRet = 0, int ret = 0);
    void answerNextWithBytes(const QString& function, const std::string& buffer, int funRet = 0,
                             int ret = 0);
    /// The next call of `function` waits for `server.release`, then fails or is answered.
    void holdNext(const QString& function, bool dropConnection = false);
};
