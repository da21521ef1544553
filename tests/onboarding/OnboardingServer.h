#pragma once

#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"

#include "account/AgentInfoManager.h"

#include <QString>

#include <string>

/// The local server and a signed-in demo user, whose databases and agent list start empty.
class SignedIn : public test::WithSession {
protected:
    SignedIn();
    ~SignedIn() override;

    /// Signs out and closes the user's agent list and databases, as the program does.
    void signOut();

    /// The next call of `function` is answered with these bytes and results.
    void answerNext(const QString& function, const std::string& buffer, int funRet = 0);
    /// The next call of `function` waits for `server.release`.
    void holdNext(const QString& function);

    /// What this case knows of the characters.
    AgentInfoManager agents;
};
