// The ball's side of the mini menu: its embedded bar in the panel.
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"

#include "core/log/Log.h"

#include <QCursor>

namespace {

constexpr const char* kTag = "VyrPopupBall";

}

// Can be null: setFloatMiniMenuViewModel() creates the bar only once it gets a view model, so
// callers check the result.
PopupMiniMenuBar* VyrPopupBall::embeddedMiniMenu() const
{
    return embedded_mini_menu_;
}

// A null view model is refused with a log line and the present one stays. The bar is created on
// the first accepted call; later calls renew only the ball's own connection and the placeholder.
void VyrPopupBall::setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model)
{
    if (!view_model) {
        writeLog(LogWarning, kTag, "setFloatMiniMenuViewModel: skip view_model=%p embedded=%p",
                 static_cast<void*>(view_model), static_cast<void*>(embedded_mini_menu_.data()));
        return;
    }
    // Drops every connection from the former model to this ball. Without it, setting the same
    // model twice would run the lambda below twice per change.
    if (mini_menu_view_model_)
        disconnect(mini_menu_view_model_, nullptr, this, nullptr);
    mini_menu_view_model_ = view_model;
    connect(view_model, &FloatMiniMenuViewModel::dialogModeChanged, this, [this] {
        // Qt does not support exceptions leaving a slot, so a throw ends here as a log line.
        try {
            updateInputPlaceholder();
        } catch (...) {
            writeLog(LogWarning, kTag, "dialogModeChanged -> updateInputPlaceholder threw");
        }
    });
    // The signal tells of later changes only; the mode the model already has is picked up here.
    updateInputPlaceholder();
    if (embedded_mini_menu_)
        return;
    createEmbeddedMiniMenu();
    PopupMiniMenuBar* bar = embedded_mini_menu_;
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: created embedded menu w=%d h=%d margin=%d top=%d "
             "cp_visible=%d",
             bar->width(), bar->height(), S(10), S(6), int(expanded_panel_->isVisible()));
    bar->show();
    writeLog(LogInfo, kTag, "setFloatMiniMenuViewModel: connecting signal relays");
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: embedded menu shown geo=[%d,%d,%d,%d] visible=%d",
             bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    // The panel now holds one more widget and is laid out anew. A scale of 0 or less counts as not
    // set yet: the bar then runs at 1.0 and this step is left out.
    if (scale_ > 0)
        applyScaleToLayout();
}

void VyrPopupBall::createEmbeddedMiniMenu()
{
    auto* bar = new PopupMiniMenuBar(mini_menu_view_model_, expanded_panel_);
    embedded_mini_menu_ = bar;
    expanded_panel_->setMenuWidget(bar);
    connect(bar, &PopupMiniMenuBar::toolCardExposed, this, &VyrPopupBall::toolCardExposed);
    // Set before combinedSizeChanged is connected, so a size change signalled in here does not
    // start a layout of the ball while the bar is still being set up.
    bar->setFloatScale(scale_ > 0 ? scale_ : 1.0);
    connect(bar, &PopupMiniMenuBar::combinedSizeChanged, this, &VyrPopupBall::applyScaleToLayout,
            Qt::UniqueConnection);
    bar->move(S(10), S(6));
    connect(bar, &PopupMiniMenuBar::minimizeBtnClicked, this, &VyrPopupBall::minimizeBtnClicked);
    connect(bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked, this,
            &VyrPopupBall::hideFloatWindowBtnClicked);
    connect(bar, &PopupMiniMenuBar::openMainWindowBtnClicked, this,
            &VyrPopupBall::openMainWindowBtnClicked);
    // Hands over the present state once; the connection below carries each later change.
    bar->setFloatMinimized(model()->minimized());
    // With the bar as context object the connection ends when the bar is destroyed.
    connect(this, &VyrPopupBall::minimizedChanged, bar, [this](bool minimized) {
        if (!embedded_mini_menu_) {
            writeLog(LogWarning, kTag,
                     "setMinimized: embedded_mini_menu_ is null, cannot sync float_minimized_");
            return;
        }
        writeLog(LogInfo, kTag, "setMinimized: sync embedded_mini_menu_ float_minimized_=%d",
                 int(minimized));
        embedded_mini_menu_->setFloatMinimized(minimized);
    });
}

// Tests the bar's open popups, not the bar itself. The cursor position is global, so the
// rectangles must be in screen coordinates too. The margin widens each side: with 8, a popup of
// 100x40 is hit within 116x56.
bool VyrPopupBall::embeddedMiniMenuHovered(int margin) const
{
    if (!embedded_mini_menu_)
        return false;
    const QPoint cursor = QCursor::pos();
    for (const QRect& rect : embedded_mini_menu_->visiblePopupRects()) {
        if (rect.adjusted(-margin, -margin, margin, margin).contains(cursor))
            return true;
    }
    return false;
}
