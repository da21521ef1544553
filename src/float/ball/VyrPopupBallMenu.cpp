// The ball's side of the mini menu: its embedded bar in the panel.
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallEmbeddedMenu.h"
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"

#include "core/log/Log.h"

using lumiaro::BallLayout;

namespace {

constexpr const char* kTag = "VyrPopupBall";

}

PopupMiniMenuBar* VyrPopupBall::embeddedMiniMenu() const
{
    return embedded_menu_->bar();
}

void VyrPopupBall::setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model,
                                             lumiaro::game::GameListManager& games,
                                             lumiaro::CallModeVolumeService& call_volume)
{
    // Without a view model nothing changes: an existing bar keeps its state, and a missing one is
    // not built.
    if (!view_model) {
        writeLog(LogWarning, kTag, "setFloatMiniMenuViewModel: skip view_model=%p embedded=%p",
                 static_cast<void*>(view_model), static_cast<void*>(embedded_menu_->barWidget()));
        return;
    }
    // The state comes before the placeholder, since callDialogMode reads it from embedded_menu_. A
    // later call with a new view model ends after these two steps, because the bar is built only
    // once.
    embedded_menu_->setState(view_model);
    updateInputPlaceholder();
    if (embedded_menu_->barWidget())
        return;
    createEmbeddedMiniMenu(view_model, games, call_volume);
    QWidget* bar = embedded_menu_->barWidget();
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: created embedded menu w=%d h=%d margin=%d top=%d "
             "cp_visible=%d",
             bar->width(), bar->height(), S(BallLayout::kMenuLeft), S(BallLayout::kMenuTop),
             int(expanded_panel_->isVisible()));
    bar->show();
    writeLog(LogInfo, kTag, "setFloatMiniMenuViewModel: connecting signal relays");
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: embedded menu shown geo=[%d,%d,%d,%d] visible=%d",
             bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    // The bar's height is part of the panel and window size, so the whole layout is redone now
    // that the bar exists. This needs a positive scale.
    if (scale_ > 0) {
        applyScaleToLayout();
        writeLog(LogInfo, kTag,
                 "setFloatMiniMenuViewModel: after applyScale geo=[%d,%d,%d,%d] visible=%d",
                 bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    }
}

void VyrPopupBall::createEmbeddedMiniMenu(FloatMiniMenuViewModel* view_model,
                                          lumiaro::game::GameListManager& games,
                                          lumiaro::CallModeVolumeService& call_volume)
{
    // The connection is made only after a successful build. As the caller stops early once a bar
    // exists, followMinimized does not get connected a second time.
    if (!embedded_menu_->build(view_model, play_, games, call_volume, *expanded_panel_, scale_,
                               model()->minimized()))
        return;
    // The minimize button's path syncs the bar itself and says so; this keeps the bar in step
    // when the form changes without the button (play mode).
    connect(this, &VyrPopupBall::minimizedChanged, embedded_menu_,
            &lumiaro::BallEmbeddedMenu::followMinimized);
}

void VyrPopupBall::ensureMiniBot()
{
    // The bubbles take their first scale here; later changes reach them through
    // applyScaleToLayout.
    docked_speech_->build(scale_);
}

lumiaro::PopupMiniBotView* VyrPopupBall::miniBotView(lumiaro::SpeechSlot slot) const
{
    return docked_speech_->view(slot);
}

// Shows a line of speech in the docked bubbles. In the open form it hides bubbles left over from
// the docked one, and while the window is hidden the line is dropped, not kept for later.
void VyrPopupBall::showMiniSpeech(const QString& name, const QString& text, int role)
{
    if (!model()->minimized()) {
        // The bubbles belong to the docked form only.
        if (docked_speech_->built()) {
            // The views are used without a null check, which is why built() is asked first. Both
            // slots are hidden, since either speaker may have left a bubble.
            miniBotView(lumiaro::SpeechSlot::Lower)->hideSpeech();
            miniBotView(lumiaro::SpeechSlot::Upper)->hideSpeech();
        }
        return;
    }
    if (!isVisible())
        return;
    docked_speakers_->show(name, text, role, scale_);
}

void VyrPopupBall::onMiniSpeechHidden()
{
    // The scale goes along because the docked speakers keep no layout of the ball's own scale
    // here; each call passes the current one.
    docked_speakers_->takeHidden(scale_);
}

void VyrPopupBall::applySpeakingMiniSize()
{
    // Shared by applySpeakingState and applyMinimizedLayout, so a new speaking state and a fresh
    // docking end with the same size.
    docked_speakers_->fit(scale_);
}
