/*
 * Feeds chat text and speaking state into the ball's two forms, the open panel and the docked
 * avatar. Text goes into the chat input and, in the open form, also into speak_effect_. That
 * object and speaking_ together decide in updateSpeakEffectVisibility whether the effect, the chat
 * panel or the button panel shows. Most handlers branch on model()->minimized(), because the open
 * form draws through effect_view_ and frame_controller_, the docked one through the docked
 * speakers and mini bot views.
 */
#include "core/log/Log.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallEmbeddedMenu.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallSpeakEffectView.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"
#include "ui/animation/FrameAnimationController.h"

#include <QTextDocument>

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

using lumiaro::BallLayout;
using lumiaro::SpeakingState;

// The menu's height feeds the vertical split of the panel, and a missing menu counts as height 0.
// applyScaleToLayout calls this after it has resized the panel, with the height from the same
// layout.
void VyrPopupBall::layoutChatInput(int panelHeight)
{
    QWidget* menu = expanded_panel_->menuWidget();
    const BallLayout::Chat parts = BallLayout(scale_).chat(panelHeight, menu ? menu->height() : 0);
    if (menu)
        menu->move(parts.menu);
    chat_input_->layOut(parts.input, parts.send, scale_, callDialogMode());
}

bool VyrPopupBall::callDialogMode() const
{
    // Without the mini menu's dialog mode the input is in press-to-talk mode.
    return embedded_menu_->callMode();
}

void VyrPopupBall::updateInputPlaceholder()
{
    chat_input_->updatePlaceholder(callDialogMode());
}

void VyrPopupBall::onBindingChanged(lumiaro::HotkeyId id, const QKeySequence&)
{
    // Qt does not support exceptions that leave a slot, so both handlers end them here with a log
    // line.
    try {
        // Only these two shortcuts lead to a new placeholder; a change to another binding leaves
        // the input as it is.
        if (id == lumiaro::HotkeyId::PressVoice || id == lumiaro::HotkeyId::VoiceCall)
            updateInputPlaceholder();
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onBindingChanged: exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onBindingChanged: unknown exception");
    }
}

void VyrPopupBall::updateSendButtonState()
{
    chat_input_->updateSendButton();
}

void VyrPopupBall::onChatInputTextChanged()
{
    chat_input_->onTextChanged();
}

void VyrPopupBall::sendFromInput()
{
    // The text is copied out before the input is cleared. An empty result ends the call, so
    // neither signal goes out and the input stays untouched.
    const QString text = chat_input_->sendable();
    if (text.isEmpty())
        return;
    emit sendTextClicked(text);
    // Listeners of sendTextClicked run before the input is cleared, those of sendButtonClicked
    // after it, when connected directly.
    chat_input_->clearAfterSend();
    clearChatTextDisplay();
    emit sendButtonClicked();
}

void VyrPopupBall::showChatText(const QString& text, int role)
{
    QTextEdit* input = expanded_panel_->chatInput();
    // The input is the document's parent, so Qt deletes the document with the input at the latest.
    // The font is copied over because a new document does not take the widget's font by itself.
    auto* document = new QTextDocument(input);
    document->setDefaultFont(input->font());
    document->setPlainText(text);
    showChatDocument(document, role);
}

void VyrPopupBall::showChatDocument(QTextDocument* document, int role)
{
    if (!document)
        return;
    chat_input_->showDocument(document);
    view_model_->showMiniChatPanel();
    // The text effect belongs to the open form. In the docked form the document still reaches the
    // input, but speak_effect_ is not told of it.
    if (!model()->minimized()) {
        speak_effect_.showText(role);
        updateSpeakEffectVisibility();
    }
}

void VyrPopupBall::onRequestUpdateChatText(const QString& text)
{
    chat_input_->showText(text);
}

void VyrPopupBall::onBotDisplayTimeout()
{
    chat_input_->endShownLine();
}

void VyrPopupBall::resetInputToEditMode()
{
    chat_input_->backToEditing();
}

void VyrPopupBall::clearChatTextDisplay()
{
    // clearText reports whether the visibility has to be worked out again; on false the running
    // effect is left alone.
    if (speak_effect_.clearText())
        updateSpeakEffectVisibility();
}

void VyrPopupBall::onRequestUpdateCallActive(bool active)
{
    chat_input_->followCall(active, scale_);
    if (!active)
        clearChatTextDisplay();
    update();
}

void VyrPopupBall::SetSpeakingState(int state)
{
    // The cast does not check the range, so state has to be the number of a SpeakingState value.
    speaking_->request(SpeakingState(state));
}

void VyrPopupBall::setBotSpeaking(bool speaking)
{
    speaking_->setBotSpeaking(speaking);
}

void VyrPopupBall::onRequestUpdateSpeakingState(SpeakingState state)
{
    applySpeakingState(state);
}

void VyrPopupBall::applySpeakingState(SpeakingState state)
{
    // The state is stored first because updateSpeakingAnimation reads it back from speaking_ to
    // choose what to show.
    speaking_->set(state);
    updateSpeakingAnimation();
    if (!model()->minimized())
        return;
    // Docked form only: the mini views are fitted to the new state before the speakers finish it.
    applySpeakingMiniSize();
    docked_speakers_->finish(state);
}

void VyrPopupBall::SetSpeakingAmplitude(double amplitude)
{
    // A level that arrives after the turn has passed to the bot is dropped, so it cannot move the
    // bot's animation. SetBotSpeakingAmplitude does the same the other way round. In the docked
    // form the user's level goes to the upper view and the bot's to the lower one.
    if (speaking_->state() != SpeakingState::UserSpeaking)
        return;
    if (!model()->minimized())
        frame_controller_->setAmplitude(amplitude);
    else if (lumiaro::PopupMiniBotView* user = miniBotView(lumiaro::SpeechSlot::Upper))
        user->setVoiceLevel(amplitude);
}

void VyrPopupBall::SetBotSpeakingAmplitude(double amplitude)
{
    if (speaking_->state() != SpeakingState::BotSpeaking)
        return;
    if (!model()->minimized())
        frame_controller_->setAmplitude(amplitude);
    else if (lumiaro::PopupMiniBotView* bot = miniBotView(lumiaro::SpeechSlot::Lower))
        bot->setVoiceLevel(amplitude);
}

void VyrPopupBall::updateSpeakingAnimation()
{
    if (!model()->minimized()) {
        updateSpeakEffectVisibility();
        return;
    }
    // The large effect must not stay up in the docked form, where the docked speakers show the
    // speech.
    effect_view_->hide();
    docked_speakers_->followSpeaking(scale_);
    update();
}

void VyrPopupBall::updateSpeakEffectVisibility()
{
    if (model()->minimized()) {
        effect_view_->hide();
        return;
    }
    // No value means there is neither speech nor text to show. The chat panel then gives way to
    // the button panel if the cursor hovers over the ball, and to nothing if not.
    const std::optional<SpeakingState> shown = speak_effect_.shown(speaking_->state());
    if (!shown) {
        view_model_->hideMiniChatPanel();
        if (isCursorInHoverArea())
            view_model_->showButtonPanel();
        else
            view_model_->hideButtonPanel();
        frame_controller_->stop();
        effect_view_->hide();
        update();
        return;
    }
    view_model_->showMiniChatPanel();
    // The file paths for the role go along in either case; the downloaded list stays empty until
    // remote_pictures_ reports its frames ready.
    const bool downloaded = remote_pictures_->framesReady(false);
    effect_view_->show(*shown, downloaded ? remote_pictures_->frames(false) : QList<QPixmap>(),
                       buildFramePathsForRole(*shown), expanded_panel_->chatInput()->geometry(),
                       scale_);
    update();
}

void VyrPopupBall::showSpeakFrame()
{
    effect_view_->showFrame();
}

void VyrPopupBall::updateSpeakEffectPosition()
{
    // The effect lies over the chat input, so it has to be placed again once the layout has moved
    // or resized that input.
    if (model()->minimized())
        return;
    effect_view_->place(expanded_panel_->chatInput()->geometry(), scale_);
}
