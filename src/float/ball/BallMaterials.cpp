/*
 * Carries a character's materials from their JSON text to the pet, the pictures and the layout,
 * then reacts as the remote pictures arrive. take runs the steps in order and either applies the
 * layout at once or defers it; a deferred one is released through largePictureReady, which is
 * reached by the loaded signal or straight from loadLargePicture.
 */
#include "float/ball/BallMaterials.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/ball/BallAgentLayout.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallPicture.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/FloatPageMaterials.h"
#include "pet/views/VyrLive2DPet.h"
#include "ui/animation/FrameAnimationController.h"

#include <exception>
#include <utility>

namespace lumiaro {
namespace {

/// Written as the ball's own lines.
constexpr char kTag[] = "VyrPopupBall";

}

BallMaterials::BallMaterials(const Parts& parts, Ball ball, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , ball_(std::move(ball))
{
    connect(&parts_.pictures, &BallRemotePictures::largePictureLoaded, this,
            [this](const QPixmap& picture) {
                guarded(kTag, "largePictureLoaded: 异常", [&] {
                    // A null picture leaves the chosen one in place, but the ready step still
                    // runs, so a held layout does not wait on a failed download.
                    if (!picture.isNull())
                        parts_.picture.replace(picture);
                    largePictureReady();
                });
            });
    connect(&parts_.pictures, &BallRemotePictures::framesLoaded, this, [this](bool mini) {
        guarded(kTag, "framesLoaded: 异常", [&] {
            // Only the frames that are not mini go to the controller; a load of mini frames
            // changes nothing here.
            if (!mini)
                parts_.frames.setFrames(parts_.pictures.frames(false));
        });
    });
}

void BallMaterials::take(const QString& materialsJson)
{
    try {
        writeLog(LogInfo, kTag, "onFloatPageMaterialsChanged: %s",
                 qUtf8Printable(addressesForLog(materialsJson)));
        parts_.pet.setMaterials(FloatPageMaterials::fromJson(materialsJson));
        const FloatPageMaterials& materials = parts_.pet.materials();
        const QString agent = ball_.agentId();
        const QString live2d = materials.float_live2d_url;
        parts_.pictures.holdFor(agent);
        parts_.picture.choose(agent);
        const bool defer = parts_.layout.shouldDefer(agent, live2d);
        if (defer)
            parts_.layout.defer(agent);
        else
            parts_.layout.apply(agent);
        // While the layout is deferred the avatars are not refreshed either, so picture and layout
        // do not part; largePictureReady refreshes first and then flushes.
        if (!defer)
            ball_.refreshPicture();
        parts_.pet.pet().handleMaterialsChange(live2d);
        ball_.restyle();
        parts_.pictures.loadListed(materials, agent);
    } catch (const std::exception& error) {
        // The exception ends here, and the steps finished before it are not undone.
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged unknown exception");
    }
}

void BallMaterials::loadLargePicture(const QString& url)
{
    // False means no loaded signal is waited for, so the ready step runs now.
    if (!parts_.pictures.loadLargePicture(url))
        largePictureReady();
}

void BallMaterials::largePictureReady()
{
    ball_.refreshPicture();
    if (!ball_.modelShown())
        parts_.layout.flush();
}

}
