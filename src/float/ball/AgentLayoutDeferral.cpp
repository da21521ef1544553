/*
 * Keeps at most one character's layout waiting and remembers the one applied last. A caller asks
 * `shouldDefer`, which changes nothing, then calls `defer`; the wait ends through `take`, which
 * also records the character as applied, or through `cancel`, which does not. The timeout only
 * emits `timedOut`: the wait stays pending until the receiver takes it.
 */
#include "float/ball/AgentLayoutDeferral.h"

#include "core/log/Log.h"

#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "VyrPopupBall";
constexpr int kDeferMs = 10000;

}

AgentLayoutDeferral::AgentLayoutDeferral(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        writeLog(LogWarning, kTag, "deferred agent layout timeout, flush anyway");
        emit timedOut();
    });
}

bool AgentLayoutDeferral::shouldDefer(const Shown& shown, const QString& agentId,
                                      const QString& live2dUrl) const
{
    if (shown.minimized)
        return false;
    // Where a model shows, a layout waits only while another model than its own is loaded; before
    // any is, it is applied at once.
    if (shown.live2d)
        return !shown.loadedUrl.isEmpty() && !live2dUrl.isEmpty() && shown.loadedUrl != live2dUrl;
    return !applied_.isEmpty() && !agentId.isEmpty() && applied_ != agentId;
}

void AgentLayoutDeferral::defer(const QString& agentId)
{
    // Returning here leaves the timer running, so repeated requests cannot push the 10 s out;
    // another character replaces the one waiting and starts them anew.
    if (pending_ && deferred_ == agentId)
        return;
    deferred_ = agentId;
    pending_ = true;
    timer_.start(kDeferMs);
    writeLog(LogInfo, kTag, "defer agent layout until content ready, agent='%s'",
             qUtf8Printable(agentId));
}

void AgentLayoutDeferral::cancel()
{
    if (!pending_)
        return;
    pending_ = false;
    deferred_.clear();
    timer_.stop();
}

std::optional<QString> AgentLayoutDeferral::take()
{
    if (!pending_)
        return std::nullopt;
    // `pending_`, not an empty id, marks a wait, so a wait for an empty id still returns a value.
    const QString agent = std::exchange(deferred_, QString());
    pending_ = false;
    timer_.stop();
    applied_ = agent;
    return agent;
}

}
