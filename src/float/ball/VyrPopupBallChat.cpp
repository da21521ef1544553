#include "core/log/Log.h"
#include "float/ball/BallChatInput.h"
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
constexpr int kInputLeft = 10;
constexpr int kInputWidth = 320;
constexpr int kInputHeight = 100;
constexpr int kInputMaxBase = 32;
constexpr int kBarGap = 16;
constexpr int kSendX = 298;
constexpr int kSendY = 126;
constexpr int kSendLift = 8;
constexpr int kButtonSize = 24;
constexpr int kEffectLeft = 10;
constexpr int kEffectBottom = 8;
constexpr int kEffectWidth = 64;
constexpr int kEffectHeight = 24;
const char* const kInputSheet =
    "QTextEdit#chatInputEdit {    background: @back;    border-radius: %1px;    "
    "border: none;    color: @text;    font-size: %2px;    padding: %3px %3px %4px "
    "%3px;    selection-background-color: @selection;}QTextEdit#chatInputEdit:focus "
    "{    border: 1px solid @focus;}";
const char* const kSendSheet = "QPushButton { background: transparent; border: none; }"
                               "QPushButton:hover { background: @hover; "
                               "border-radius: %1px; }";

void setFixedLineHeight(QTextEdit* input, int height)
{
    QTextCursor cursor(input->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(height, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
}

}

using lumiaro::SpeakingState;

void VyrPopupBall::layoutChatInput(int panelHeight)
{
    QTextEdit* input = expanded_panel_->chatInput();
    const int top = panelHeight - S(kInputLeft) - S(kInputHeight);
    input->setGeometry(S(kInputLeft), top, S(kInputWidth), S(kInputHeight));
    if (QWidget* bar = expanded_panel_->menuWidget())
        bar->move(0, top - bar->height() - S(kBarGap));
    QFont font = input->font();
    font.setPixelSize(std::max(1, S(kFontSize)));
    input->setFont(font);
    setFixedLineHeight(input, S(kLineHeight));
    input->setMaximumHeight(
        std::min(S(kInputMaxBase) + 3 * QFontMetrics(font).lineSpacing(), S(kInputHeight)));
    input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    input->setStyleSheet(StyleSheet::withColours(QString::fromLatin1(kInputSheet),
                                                 {{"back", Palette::kBallInputBg},
                                                  {"text", Palette::kBallInputText},
                                                  {"selection", Palette::kDarkFieldSelection},
                                                  {"focus", Palette::kBallInputFocusRim}})
                             .arg(S(4))
                             .arg(S(kFontSize))
                             .arg(S(4))
                             .arg(S(24)));
    setFixedLineHeight(input, S(kLineHeight));
    updateInputPlaceholder();
    QPushButton* send = expanded_panel_->sendButton();
    const QWidget* menu = expanded_panel_->menuWidget();
    const int menuHeight = menu ? menu->height() : 0;
    send->setGeometry(S(kSendX), S(kSendY) + menuHeight - S(kSendLift), kButtonSize, kButtonSize);
    send->setIconSize(QSize(kButtonSize, kButtonSize));
    send->setStyleSheet(StyleSheet::withColours(QString::fromLatin1(kSendSheet),
                                                {{"hover", Palette::kBallSendHoverBg}})
                            .arg(12));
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
        chat_text_active_ = true;
        chat_text_role_ = role;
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
    if (!chat_text_active_ && !chat_text_role_)
        return;
    chat_text_active_ = false;
    chat_text_role_ = 0;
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
    else if (mini_user_view_)
        mini_user_view_->setVoiceLevel(amplitude);
}

void VyrPopupBall::SetBotSpeakingAmplitude(double amplitude)
{
    if (speaking_->state() != SpeakingState::BotSpeaking)
        return;
    if (!model()->minimized())
        frame_controller_->setAmplitude(amplitude);
    else if (mini_bot_view_)
        mini_bot_view_->setVoiceLevel(amplitude);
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
    const int role = chat_text_active_ ? chat_text_role_ : int(speaking_->state());
    if (!chat_text_active_ && speaking_->state() == SpeakingState::Idle) {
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
    frame_controller_->setSpeaking(role != 0);
    const auto speaker = SpeakingState(role);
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
    QPixmap fitted = frame.scaled(DpiUtils::physicalSize(QSize(kEffectWidth, kEffectHeight), ratio),
                                  Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    speak_effect_label_->setPixmap(fitted);
}

void VyrPopupBall::updateSpeakEffectPosition()
{
    if (model()->minimized())
        return;
    const QTextEdit* input = expanded_panel_->chatInput();
    const QPoint origin = input->pos();
    const int bottom = origin.y() + input->height() - 1 - S(kEffectBottom);
    speak_effect_label_->setGeometry(origin.x() + S(kEffectLeft), bottom - kEffectHeight + 1,
                                     kEffectWidth, kEffectHeight);
    speak_effect_label_->raise();
}
