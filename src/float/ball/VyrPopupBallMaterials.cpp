/*
 * Takes an agent's float page materials from JSON and spreads them over the pet, the desktop
 * picture and the animation frames. The layout switches at once or is deferred, and the calls at
 * the end of the handler hand the remote addresses to remote_pictures_. A large picture comes back
 * through takeRemoteMaxBg, which also lets a deferred layout go ahead.
 */
#include "core/log/Log.h"
#include "float/ball/BallPetView.h"
#include "float/ball/VyrPopupBall.h"
#include "pet/views/VyrLive2DPet.h"

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

using lumiaro::SpeakingState;

void VyrPopupBall::onFloatPageMaterialsChanged(const QString& materials_json)
{
    try {
        writeLog(LogInfo, kTag, "onFloatPageMaterialsChanged: %s",
                 qUtf8Printable(lumiaro::addressesForLog(materials_json)));
        pet_view_->setMaterials(lumiaro::FloatPageMaterials::fromJson(materials_json));
        const lumiaro::FloatPageMaterials& materials = pet_view_->materials();
        const QString agent = currentAgentId();
        const QString live2d = materials.float_live2d_url;
        remote_pictures_->holdFor(agent);
        loadDesktopBgForAgent(agent);
        // This compares the new address with the model loaded so far, so it has to be decided
        // before handleMaterialsChange gets the new address.
        const bool defer = shouldDeferAgentLayout(agent, live2d);
        if (defer)
            deferAgentLayout(agent);
        else
            applyAgentLayoutForAgent(agent);
        // With a deferred layout the old picture stays up together with the old size.
        if (!defer)
            refreshLeftImageDisplay();
        pet_view_->pet().handleMaterialsChange(live2d);
        applyPetStyleVisibility();
        loadRemoteMaxBg(materials.float_max_url, agent);
        preloadRemoteAnimationFrames(materials.float_max_animation, false, agent);
        preloadRemoteAnimationFrames(materials.float_min_animation, true, agent);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged unknown exception");
    }
}

void VyrPopupBall::loadRemoteMaxBg(const QString& url, const QString&)
{
    // On false the steps of onMaxBgReady run right here, so a deferred layout does not wait for a
    // picture that this call will not bring.
    if (remote_pictures_->loadLargePicture(url))
        return;
    refreshLeftImageDisplay();
    if (!showsLive2DForCurrentBot())
        flushDeferredAgentLayout();
}

void VyrPopupBall::takeRemoteMaxBg(const QPixmap& picture)
{
    // A null picture leaves the current one in place, but the layout still goes ahead.
    if (!picture.isNull())
        desktop_bg_.replace(picture);
    onMaxBgReady();
}

void VyrPopupBall::preloadRemoteAnimationFrames(const QStringList& urls, bool for_mini_slot,
                                                const QString& agent_id)
{
    remote_pictures_->loadFrames(urls, for_mini_slot, agent_id);
}

QStringList VyrPopupBall::buildFramePathsForRole(SpeakingState role) const
{
    return lumiaro::speakFramePathsOf(role, model()->minimized(), currentAgentId());
}
