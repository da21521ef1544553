/*
 * Switches the character between its live model, the loading view and the still picture, and fits
 * the model into the panel. The choice is computed afresh from the pet style, the renderer's
 * failure flag and the stored materials, so after one of these changes apply must be called for
 * the widgets to follow. takeRenderModeChange then tells whether rendering began or ended since it
 * was last asked.
 */
#include "float/ball/BallPetView.h"

#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/PetInputShape.h"
#include "pet/views/VyrLive2DPet.h"

#include <QLabel>

namespace lumiaro {

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

BallPetView::BallPetView(QWidget& panel, QLabel& still, QObject* parent)
    : QObject(parent)
    , still_(still)
    , pet_(new VyrLive2DPet(&panel))
{
    connect(pet_, &VyrLive2DPet::renderUnavailable, this, [this] {
        writeLog(LogWarning, kTag, "live2d render unavailable, fall back to static image");
        // The flag is set before the signal, so a slot that calls apply already gets the picture.
        // Nothing here clears it again.
        render_unavailable_ = true;
        emit fellBackToPicture();
    });
}

bool BallPetView::comicStyle()
{
    return UserConfig::getPetStyle() == UserConfig::PetStyle::Comic;
}

BallPetShown BallPetView::shown() const
{
    return ballPetShown(comicStyle(), render_unavailable_, materials_);
}

bool BallPetView::apply()
{
    const BallPetShown shown = this->shown();
    const bool live2d = shown == BallPetShown::Model;
    const bool loading = shown == BallPetShown::Loading;
    // The model's widget shows while loading too, but its renderer is active only once the model
    // itself is due.
    pet_->setVisible(live2d || loading);
    pet_->renderer()->setRenderingActive(live2d);
    bool still = true;
    if (loading) {
        pet_->loadingView()->show();
        pet_->loadingView()->raise();
        still = false;
    } else if (!live2d) {
        pet_->loadingView()->hide();
    } else {
        still = false;
    }
    still_.setVisible(still);
    return still;
}

bool BallPetView::takeRenderModeChange()
{
    const bool live2d = shown() == BallPetShown::Model;
    // renders_ starts false, so the first call reports a change only if the model shows.
    if (live2d == renders_)
        return false;
    renders_ = live2d;
    writeLog(LogInfo, kTag, "render mode changed: live2d=%d", int(live2d));
    return true;
}

QWidget* BallPetView::content(QWidget& panel) const
{
    // isHidden looks at the widget's own flag, so the answer holds even while the ball's window is
    // not on screen; contentShown uses isVisible, which needs the ancestors shown as well.
    if (!pet_->isHidden())
        return pet_;
    if (!still_.isHidden())
        return &still_;
    return &panel;
}

bool BallPetView::contentShown() const
{
    return still_.isVisible() || pet_->isVisible();
}

void BallPetView::fit(double scale, double zoom)
{
    pet_->scale = scale;
    pet_->zoom = zoom;
    pet_->setGeometry(pet_->fittedPetRect());
}

QRegion BallPetView::inputRegion(const QWidget& window) const
{
    // The region comes in the model's own coordinates: with the model at (40, 30) in the window,
    // its point (0, 0) becomes (40, 30).
    return petInputRegion(*pet_).translated(pet_->mapTo(&window, QPoint()));
}

void BallPetView::prewarm(const QString& agentId, AgentInfoManager& agents)
{
    if (render_unavailable_ || agentId.isEmpty() || comicStyle())
        return;
    // An exception from reading the cache or starting the load is logged and ends here, so the
    // caller goes on without a prewarmed model.
    try {
        const QString cached = agents.getCurrentAgentModuleMaterials(agentId);
        if (cached.isEmpty()) {
            writeLog(LogInfo, kTag,
                     "prewarmLive2dFromCache: no cached float_page materials, agent='%s'",
                     qUtf8Printable(agentId));
            return;
        }
        // The parsed materials are used only for their address and not stored, so shown() does not
        // change through prewarming.
        const QString url = FloatPageMaterials::fromJson(cached).float_live2d_url;
        if (url.isEmpty())
            return;
        writeLog(LogInfo, kTag, "prewarmLive2dFromCache: agent='%s', start load from local cache",
                 qUtf8Printable(agentId));
        pet_->handleMaterialsChange(url);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "prewarmLive2dFromCache exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "prewarmLive2dFromCache unknown exception");
    }
}

}
