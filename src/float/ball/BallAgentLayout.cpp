/*
 * Applies a character's zoom, sizes and place to the ball, now or after a wait. The wait itself is
 * kept by the deferral; its timeout, a settled model and the fall back to the picture all lead to
 * `flush`, which takes the waiting character and hands it to `apply`. Whichever comes first ends
 * the wait, and the later ones find nothing to take. The ball is reached through callbacks, which
 * are called without a check and so must all be set.
 */
#include "float/ball/BallAgentLayout.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/FloatPageMaterials.h"
#include "float/ball/PopupBallModel.h"
#include "pet/views/VyrLive2DPet.h"

#include <QWidget>

#include <optional>
#include <utility>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallAgentLayout::BallAgentLayout(const Parts& parts, Ball ball, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , ball_(std::move(ball))
{
    connect(&deferral_, &AgentLayoutDeferral::timedOut, this,
            [this] { guarded(kTag, "flushDeferredAgentLayout: 异常", [&] { flush(); }); });
}

void BallAgentLayout::followPet(BallPetView& pet, std::function<void()> restyle)
{
    // Written as the ball's own lines.
    static constexpr char kBallTag[] = "VyrPopupBall";
    connect(&pet.pet(), &VyrLive2DPet::modelSettled, this, [this, restyle](const QString& key) {
        guarded(kBallTag, "modelSettled: 异常", [&] {
            writeLog(LogInfo, kBallTag, "live2d modelSettled, deferred_layout=%d, key='%s'",
                     int(pending()), qUtf8Printable(addressForLog(key)));
            // A model can settle while the picture still shows the character; the layout then goes
            // on waiting, but the form is restyled all the same.
            if (ball_.modelShown())
                flush();
            restyle();
        });
    });
    connect(&pet, &BallPetView::fellBackToPicture, this, [this, restyle] {
        try {
            // No check of what is shown is needed here, since the picture is now the content.
            // Restyling comes second so that it meets the new layout; if the flush throws, it is
            // skipped.
            flush();
            restyle();
        } catch (const std::exception& error) {
            writeLog(LogWarning, kBallTag, "renderUnavailable handler exception: %s", error.what());
        } catch (...) {
            writeLog(LogWarning, kBallTag, "renderUnavailable handler unknown exception");
        }
    });
}

bool BallAgentLayout::shouldDefer(const QString& agentId, const QString& live2dUrl) const
{
    const bool live2d = ball_.modelShown();
    // The values follow the order of the fields of `Shown`. The loaded model is asked for only
    // while a model shows, as the decision ignores it otherwise.
    return deferral_.shouldDefer(
        {parts_.model.minimized(), live2d, live2d ? ball_.loadedModel() : QString()}, agentId,
        live2dUrl);
}

void BallAgentLayout::defer(const QString& agentId)
{
    deferral_.defer(agentId);
}

void BallAgentLayout::cancel()
{
    deferral_.cancel();
}

void BallAgentLayout::apply(const QString& agentId)
{
    // A direct call may come while another character's layout waits; left pending, that one would
    // later replace this layout.
    cancel();
    deferral_.setApplied(agentId);
    // The zoom comes before `layOut`, which takes the sizes from it, and the move to the stored
    // place comes last. A docked ball stops in between, so its zoom is already right when it
    // opens.
    parts_.zoom.restore(agentId);
    if (parts_.model.minimized())
        return;
    ball_.layOut();
    if (const std::optional<QPoint> stored = BallWindowPlace::stored(agentId))
        ball_.goTo(*stored);
}

void BallAgentLayout::flush()
{
    const std::optional<QString> deferred = deferral_.take();
    if (!deferred)
        return;
    const QString agent = *deferred;
    // References, so that the second log line reads the position and size after `apply` has
    // changed them.
    const QWidget& window = parts_.window;
    const QWidget& avatar = parts_.avatar;
    writeLog(LogInfo, kTag,
             "flush deferred agent layout: agent='%s' window=(%d,%d) panel=%dx%d zoom=%.2f",
             qUtf8Printable(agent), window.pos().x(), window.pos().y(), avatar.width(),
             avatar.height(), parts_.zoom.zoom());
    apply(agent);
    writeLog(LogInfo, kTag, "flush deferred agent layout done: window=(%d,%d) panel=%dx%d",
             window.pos().x(), window.pos().y(), avatar.width(), avatar.height());
}

}
