#pragma once

#include "net/ReplyCallbacks.h"
#include "proto/e_connect.pb.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <string>

class QObject;

/// Stands in for the request layer and the user session: the services' calls wait here until a
/// test answers them, the way the server would.
namespace fake_server {

struct Call {
    std::string function;
    /// The request message, serialised.
    std::string body;
    /// The request object; its callbacks never run once it is gone.
    QPointer<QObject> owner;
    ReplyCallback onReply;
    FailureCallback onFailure;
};

/// The calls not answered yet, oldest first.
std::deque<Call>& pending();
int pendingCount(const std::string& function);
/// Takes the oldest call of `function` out of the queue; the test fails without one.
Call take(const std::string& function);

/// Answers `call` with a reply carrying `response` in its buffer.
void answer(Call& call, const std::string& response, int funRet = 0, int ret = 0,
            const std::string& errMsg = {});
void fail(Call& call, int code, const QString& message);

template <typename Message>
Message requestOf(const Call& call)
{
    Message message;
    message.ParseFromString(call.body);
    return message;
}

/// Who is signed in, as the session would tell.
void signIn(const QString& userId, int userIdType = 1);
void signOut();
void setDevice(const QString& tamsel36);

}

namespace fake_server {
/// The server environment the program runs against; production unless set.
void setEnvironment(int environment);
}
