#include "app/session/SessionLink.h"

#include "app/device/TamselSdk.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace lumiaro {
namespace {

using Delivery = std::function<void(const QString& id)>;

std::mutex g_waitingMutex;
std::vector<Delivery> g_waiting;

/// The kit calls plain functions: this one hands the id to whoever asked through the session.
void deliverToSession(const Tamsel::TamselIdRecord* record)
{
    const QString id =
        record ? QString::fromLatin1(record->q36, int(strnlen(record->q36, Tamsel::kQ36Size - 1)))
               : QString();
    std::vector<Delivery> waiting;
    {
        std::lock_guard lock(g_waitingMutex);
        waiting.swap(g_waiting);
    }
    for (const Delivery& deliver : waiting)
        deliver(id);
}

void queryDeviceId(const Delivery& deliver)
{
    {
        std::lock_guard lock(g_waitingMutex);
        g_waiting.push_back(deliver);
    }
    TamselSdk::global()->queryIds(deliverToSession);
}

}

void startSession()
{
    UserSession::instance().init(queryDeviceId);
    UserAuth::instance().loadTokens();
}

QString signedInUserId()
{
    UserSession& session = UserSession::instance();
    return session.isLoggedIn() ? session.userId() : QString();
}

}
