#include "core/log/Log.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallStyle.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "ui/animation/FrameAnimationController.h"
#include "ui/style/DpiUtils.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr char kTag[] = "VyrPopupBall";
constexpr int kLineHeight = 18;
constexpr int kFontSize = 14;
constexpr int kInputMaxBase = 32;

void setFixedLineHeight(QTextEdit* input, int height)
{
    QTextCursor cursor(input->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(height, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
}

}

using lumiaro::BallLayout;
using lumiaro::SpeakingState;

void VyrPopupBall::layoutChatInput(int panelHeight)
{
    QTextEdit* input = expanded_panel_->chatInput();
    QWidget* menu = expanded_panel_->menuWidget();
    const BallLayout::Chat parts = BallLayout(scale_).chat(panelHeight, menu ? menu->height() : 0);
    input->setGeometry(parts.input);
    if (menu)
        menu->move(parts.menu);
    QFont font = input->font();
    font.setPixelSize(std::max(1, S(kFontSize)));
    input->setFont(font);
    setFixedLineHeight(input, S(kLineHeight));
    input->setMaximumHeight(
        std::min(S(kInputMaxBase) + 3 * QFontMetrics(font).lineSpacing(), parts.input.height()));
    input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    input->setStyleSheet(BallStyle::chatInput(S(4), S(kFontSize), S(4), S(24)));
    setFixedLineHeight(input, S(kLineHeight));
    updateInputPlaceholder();
    QPushButton* send = expanded_panel_->sendButton();
    send->setGeometry(parts.send);
    send->setIconSize(parts.send.size());
    send->setStyleSheet(BallStyle::sendButton(12));
    send->raise();
}

void VyrPopupBall::updateInputPlaceholder()
{
    // Without the mini menu's dialog mode the input is in press-to-talk mode; in call mode it
    // names the key that ends the call.
    const bool callMode = mini_menu_view_model_
                          && mini_menu_view_model_->dialogMode() == lumiaro::DialogMode::kVoiceCall;
    const QString text =
        callMode ? lumiaro::formatHotkeyText(lumiaro::HotkeyId::VoiceCall,
                                             QString::fromUtf8("点击话筒/快捷键%1结束通话"),
                                             QString::fromUtf8("点击话筒结束通话"))
                 : lumiaro::formatHotkeyText(lumiaro::HotkeyId::PressVoice,
                                             QString::fromUtf8("鼠标长按麦克风/快捷键%1开始对话"),
                                             QString::fromUtf8("鼠标长按麦克风开始对话"));
    expanded_panel_->chatInput()->setPlaceholderText(text);
}

void VyrPopupBall::onBindingChanged(lumiaro::HotkeyId id, const QKeySequence&)
{
    try {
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
    const QString text = chat_input_->sendable();
    if (text.isEmpty())
        return;
    emit sendTextClicked(text);
    chat_input_->clearAfterSend();
    clearChatTextDisplay();
    emit sendButtonClicked();
}

void VyrPopupBall::showChatText(const QString& text, int role)
{
    QTextEdit* input = expanded_panel_->chatInput();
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
    if (speak_effect_.clearText())
        updateSpeakEffectVisibility();
}

void VyrPopupBall::onRequestUpdateCallActive(bool active)
{
    QTextEdit* input = expanded_panel_->chatInput();
    input->setEnabled(!active);
    if (!active) {
        input->clear();
        clearChatTextDisplay();
        setFixedLineHeight(input, S(kLineHeight));
    }
    expanded_panel_->sendButton()->setVisible(!active);
    if (!active)
        updateSendButtonState();
    update();
}

void VyrPopupBall::SetSpeakingState(int state)
{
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
    speaking_->set(state);
    updateSpeakingAnimation();
    if (!model()->minimized())
        return;
    applySpeakingMiniSize();
    finishMiniSpeakers(state);
}

void VyrPopupBall::SetSpeakingAmplitude(double amplitude)
{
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
    speak_effect_label_->clear();
    speak_effect_label_->hide();
    updateMiniSpeakers();
    update();
}

void VyrPopupBall::updateSpeakEffectVisibility()
{
    if (model()->minimized()) {
        speak_effect_label_->clear();
        speak_effect_label_->hide();
        return;
    }
    const std::optional<SpeakingState> shown = speak_effect_.shown(speaking_->state());
    if (!shown) {
        view_model_->hideMiniChatPanel();
        if (isCursorInHoverArea())
            view_model_->showButtonPanel();
        else
            view_model_->hideButtonPanel();
        frame_controller_->stop();
        speak_effect_label_->clear();
        speak_effect_label_->hide();
        update();
        return;
    }
    view_model_->showMiniChatPanel();
    const SpeakingState speaker = *shown;
    frame_controller_->setSpeaking(speaker != SpeakingState::Idle);
    if (speaker != SpeakingState::UserSpeaking && remote_pictures_->framesReady(false)
        && !remote_pictures_->frames(false).isEmpty())
        frame_controller_->setFrames(remote_pictures_->frames(false));
    else
        frame_controller_->setFrameFiles(buildFramePathsForRole(speaker));
    frame_controller_->start();
    updateSpeakEffectPosition();
    showSpeakFrame();
    speak_effect_label_->raise();
    speak_effect_label_->show();
    update();
}

void VyrPopupBall::showSpeakFrame()
{
    const QPixmap frame = frame_controller_->currentFrame();
    if (frame.isNull()) {
        speak_effect_label_->clear();
        return;
    }
    const double ratio = DpiUtils::usableRatio(speak_effect_label_->devicePixelRatioF());
    const QSize effect(BallLayout::kEffectWidth, BallLayout::kEffectHeight);
    QPixmap fitted = frame.scaled(DpiUtils::physicalSize(effect, ratio), Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    speak_effect_label_->setPixmap(fitted);
}

void VyrPopupBall::updateSpeakEffectPosition()
{
    if (model()->minimized())
        return;
    speak_effect_label_->setGeometry(
        BallLayout(scale_).speakEffect(expanded_panel_->chatInput()->geometry()));
    speak_effect_label_->raise();
}
