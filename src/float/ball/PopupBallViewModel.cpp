/*
 * Sits between the ball's model and its widgets: changes in the model go out as requests, and
 * button clicks go out as signals, the voice button flipping its flag first. It also holds two
 * decisions, when the hover panel opens or closes and on which side of the avatar it lies. The
 * model is a child of this object and lives as long.
 */
#include "float/ball/PopupBallViewModel.h"

#include "core/log/Log.h"
#include "float/ball/BallGeometry.h"

namespace lumiaro {

PopupBallViewModel::PopupBallViewModel(QObject* parent)
    : QObject(parent)
    , model_(new PopupBallModel(this))
{
    // Queued connections look argument types up by name, so these names match the spelling in the
    // signals.
    qRegisterMetaType<PanelSide>("lumiaro::PanelSide");
    qRegisterMetaType<SpeakingState>("lumiaro::SpeakingState");
    connect(model_, &PopupBallModel::buttonPanelVisibleChanged, this,
            &PopupBallViewModel::requestUpdateButtonPanel);
    connect(model_, &PopupBallModel::miniChatPanelVisibleChanged, this,
            &PopupBallViewModel::requestUpdateMiniChatPanel);
    connect(model_, &PopupBallModel::videoPanelVisibleChanged, this,
            &PopupBallViewModel::requestUpdateVideoPanel);
    connect(model_, &PopupBallModel::voiceActiveChanged, this,
            &PopupBallViewModel::requestUpdateVoiceIcon);
    connect(model_, &PopupBallModel::chatTextChanged, this,
            &PopupBallViewModel::requestUpdateChatText);
    connect(model_, &PopupBallModel::speakingStateChanged, this,
            &PopupBallViewModel::requestUpdateSpeakingState);
    connect(model_, &PopupBallModel::minimizedChanged, this, &PopupBallViewModel::requestMinimized);
    connect(model_, &PopupBallModel::callActiveChanged, this,
            &PopupBallViewModel::requestUpdateCallActive);
    connect(model_, &PopupBallModel::gameRunningChanged, this,
            &PopupBallViewModel::requestUpdateGameRunning);
    connect(model_, &PopupBallModel::voiceChangerActiveChanged, this,
            &PopupBallViewModel::requestUpdateVoiceChangerActive);
}

void PopupBallViewModel::showMiniChatPanel()
{
    model_->setMiniChatPanelVisible(true);
    // When the flag was down, the setter's signal has already been forwarded and this is a second
    // request; when it was up, this is the only one. Receivers must therefore bear a repeated
    // true.
    emit requestUpdateMiniChatPanel(true);
}

void PopupBallViewModel::reset()
{
    // Each setter signals at once, so direct listeners run between these steps and see a
    // half-reset model. The voice flag, the video panel and the chat text keep their values.
    model_->setCallActive(false);
    model_->setMinimized(false);
    model_->setGameRunning(false);
    model_->setBotInitiatedDisplay(false);
    model_->setPressVoiceActive(false);
    model_->setVoiceChangerActive(false);
    model_->setSpeakingState(SpeakingState::Idle);
    model_->setButtonPanelVisible(false);
    model_->setMiniChatPanelVisible(false);
}

void PopupBallViewModel::followHover(const Hover& hover)
{
    const bool shown = model_->buttonPanelVisible();
    // Docking and zooming win over everything else: the panel closes even with the pointer inside
    // or something holding it.
    if (hover.minimized || hover.zooming) {
        if (shown)
            hideButtonPanel();
        return;
    }
    if (hover.inside && !shown) {
        showButtonPanel();
        return;
    }
    // With the pointer gone and a text shown, held keeps the panel open; the first call after held
    // drops closes it.
    if (!hover.inside && shown && !hover.held)
        hideButtonPanel();
}

void PopupBallViewModel::onVoiceButtonClicked()
{
    // Flipped before the signal, so a listener of the click reads the new state.
    model_->setVoiceActive(!model_->voiceActive());
    emit voiceButtonClicked();
}

void PopupBallViewModel::updatePanelSide(const QRect& content, int panelWidth, int gap,
                                         const QRect& available)
{
    try {
        const PanelSide side = ballgeometry::panelSideFor(content, panelWidth, gap, available);
        if (side == panel_side_)
            return;
        // The new side is stored before the signal goes out, so slots that ask panelSide() get it.
        const PanelSide old = std::exchange(panel_side_, side);
        writeLog(LogInfo, "PopupBallViewModel", "panel_side: %d -> %d", int(old), int(side));
        emit panelSideChanged(side);
    } catch (...) {
        writeLog(LogWarning, "PopupBallViewModel", "updatePanelSide threw");
    }
}

}
