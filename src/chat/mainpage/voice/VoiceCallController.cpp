#include "chat/mainpage/voice/VoiceCallController.h"

#include "audio/capture/TalkAudioCapture.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"
#include "ui/animation/WaveformWidget.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/FirstShownWindow.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

namespace lumiaro {

namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr int kToastMs = 3000;
constexpr const char* kCallConnectFailed = "通话连接失败，请检查网络后重试";

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

/// Restores a flag when the scope ends, however it ends.
class Raised {
public:
    explicit Raised(bool& flag)
        : m_flag(flag)
        , m_before(flag)
    {
        m_flag = true;
    }
    ~Raised() { m_flag = m_before; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

}

VoiceCallController::VoiceCallController(QWidget* page, ChatRoomViewModel* viewModel,
                                         ChatInputWidget* input, PageContext context,
                                         std::chrono::milliseconds replyFinishFallback)
    : QObject(page)
    , m_page(page)
    , m_viewModel(viewModel)
    , m_input(input)
    , m_context(std::move(context))
    , m_replyFinishFallback(replyFinishFallback)
{
    if (input != nullptr) {
        connect(input, &ChatInputWidget::callToggled, this, &VoiceCallController::onCallToggled);
        connect(input, &ChatInputWidget::talkCapturePressed, this,
                &VoiceCallController::startTalkCapture);
        connect(input, &ChatInputWidget::talkCaptureReleased, this,
                &VoiceCallController::stopTalkCapture);
    }
    connect(viewModel, &ChatRoomViewModel::userVoiceAmplitudeChanged, this,
            &VoiceCallController::onUserVoiceAmplitude);
    connect(viewModel, &ChatRoomViewModel::voiceCaptureError, this,
            &VoiceCallController::onVoiceCaptureError);
    connect(viewModel, &ChatRoomViewModel::callAudioDeviceFailed, this,
            &VoiceCallController::onCallAudioDeviceFailed);
    // A call that cannot reach the server says so and hangs up, instead of listening to nobody.
    if (RoomVoice* voice = viewModel->voice()) {
        connect(voice, &RoomVoice::callConnectFailed, this, [this] {
            ToastWidget::show(m_page, QString::fromUtf8(kCallConnectFailed), kToastMs, false);
            stopVoiceCall();
        });
    }
    connect(viewModel, &ChatRoomViewModel::voiceReplyStarted, this,
            &VoiceCallController::onVoiceReplyStarted);
    connect(viewModel, &ChatRoomViewModel::voiceReplyFinished, this,
            &VoiceCallController::onVoiceReplyFinished);
    connect(viewModel, &ChatRoomViewModel::replyRoundFinished, this,
            &VoiceCallController::onReplyRoundFinished);

    // The call button asks whether there is a microphone: the devices are looked at once the
    // page's window is on the screen, as the first look loads the media backend.
    runAfterFirstWindowShown(this, [] { AudioDeviceWatcher::instance(); });
    AudioDeviceWatcher::whenMade(this, [this](AudioDeviceWatcher* devices) {
        connect(devices, &AudioDeviceWatcher::defaultInputChanged, this,
                [this] { m_viewModel->voice()->scheduleAudioDeviceRebuild(true, false); });
        connect(devices, &AudioDeviceWatcher::defaultOutputChanged, this,
                [this] { m_viewModel->voice()->scheduleAudioDeviceRebuild(false, true); });
    });
}

void VoiceCallController::stopVoiceCall()
{
    if (m_stoppingCall) {
        writeLog(LogDebug, kTag, "stopVoiceCall return");
        return;
    }
    writeLog(LogInfo, kTag, "stopVoiceCall");
    const Raised stopping(m_stoppingCall);
    m_viewModel->voice()->endVoiceCall();
    if (!m_input)
        return;
    m_input->settleTalkWaveform();
    // Turning the button off comes back through `callToggled` and ends at the guard above.
    m_input->setCallActive(false);
    if (m_input->inputType() == ChatInputWidget::InputType::Voice)
        m_input->setInputType(ChatInputWidget::InputType::Text);
}

void VoiceCallController::onCallToggled(bool active)
{
    writeLog(LogInfo, kTag, "callToggle: %d", int(active));
    if (!active) {
        stopVoiceCall();
        return;
    }
    m_viewModel->voice()->beginVoiceCall();
    if (m_input && !m_viewModel->voiceSessionId().isEmpty())
        m_input->startTalkWaveform();
}

void VoiceCallController::onUserVoiceAmplitude(double amplitude)
{
    if (m_input && m_input->floatingLayer() != nullptr)
        m_input->floatingLayer()->waveform()->setLevel(amplitude);
}

void VoiceCallController::onVoiceCaptureError(const QString& message)
{
    // A call whose microphone never opened did not run: its failure is what the user must hear.
    const bool callWasRunning = !m_viewModel->voiceSessionId().isEmpty()
                                && m_viewModel->voice()->voice().devices().isCallCaptureRunning();
    writeLog(LogWarning, kTag, "语音采集错误: %s", message.toUtf8().constData());
    stopVoiceCall();
    settleInput();
    if (callWasRunning)
        return;
    ToastWidget::show(m_page, message, kToastMs, false);
    if (MessageListModel* model = m_viewModel->messageModel())
        model->appendSystemMessage(message);
}

void VoiceCallController::settleInput()
{
    if (!m_input)
        return;
    m_input->restoreTextInput();
    m_input->setInputType(ChatInputWidget::InputType::Text);
    if (m_input->floatingLayer() != nullptr)
        m_input->floatingLayer()->hideWaveform();
    m_input->settleTalkWaveform();
}

void VoiceCallController::onCallAudioDeviceFailed()
{
    // Checked on the next turn of the event loop, and only for the call that failed.
    QTimer::singleShot(0, this, [this, sessionId = m_viewModel->voiceSessionId()] {
        RoomVoice* voice = m_viewModel->voice();
        if (sessionId.isEmpty() || sessionId != m_viewModel->voiceSessionId()
            || !(voice->inputUnavailable() || voice->outputUnavailable()))
            return;
        writeLog(LogWarning, kTag,
                 "通话音频设备不可用，挂断电话: inputUnavailable=%d, outputUnavailable=%d",
                 int(voice->inputUnavailable()), int(voice->outputUnavailable()));
        stopVoiceCall();
    });
}

void VoiceCallController::startTalkCapture()
{
    TalkAudioCapture* capture = m_viewModel->voice()->voice().talkCapture();
    if (capture == nullptr) {
        writeLog(LogWarning, kTag, "startTalkCapture: TalkAudioCapture 未初始化，跳过");
        return;
    }
    if (m_input) {
        if (m_input->inputType() != ChatInputWidget::InputType::Text)
            m_input->setInputType(ChatInputWidget::InputType::Text);
        if (m_input->floatingLayer() != nullptr)
            m_input->showTalkWaveform();
        m_input->enterTalkDisplay();
        m_input->startTalkWaveform();
    }
    capture->startCapture();
    writeLog(LogInfo, kTag, "startTalkCapture: Talk 采集已启动");
}

void VoiceCallController::stopTalkCapture()
{
    TalkAudioCapture* capture = m_viewModel->voice()->voice().talkCapture();
    const QByteArray pcm = capture != nullptr ? capture->stopCapture() : QByteArray();
    m_viewModel->voice()->talkReleaseAndSend(pcm, {.inputSource = 1, .forwardToFloat = true});
    if (m_input) {
        m_input->restoreTextInput();
        if (m_input->floatingLayer() != nullptr)
            m_input->floatingLayer()->hideWaveform();
        m_input->settleTalkWaveform();
    }
    writeLog(LogInfo, kTag, "stopTalkCapture: Talk 采集已停止");
}

void VoiceCallController::onVoiceReplyStarted(bool isStreaming)
{
    writeLog(LogInfo, kTag,
             "[AudioDebug] voiceReplyStarted (local TTS playback started, isStreaming=%d)",
             int(isStreaming));
    emit ttsPlaybackStarted(isStreaming);
}

void VoiceCallController::onVoiceReplyFinished()
{
    m_lastTtsFinishMs = nowMs();
    writeLog(LogInfo, kTag, "[AudioDebug] voiceReplyFinished (local TTS playback finished)");
    emit ttsPlaybackFinished();
}

void VoiceCallController::onReplyRoundFinished()
{
    // Makes up a lost "playback finished" of the reply, unless the player still plays.
    QTimer::singleShot(m_replyFinishFallback, this, [this, roundEndedMs = nowMs()] {
        if (m_lastTtsFinishMs > roundEndedMs)
            return;
        const TtsMarkedAudioPlayer* player = m_viewModel->voice()->voice().replyPlayer();
        if (player != nullptr
            && (player->isPlaying() || (player->wasActive() && player->pendingBytes() > 0))) {
            writeLog(LogInfo, kTag,
                     "[AudioDebug] voiceReplyFinished fallback skipped: RawAudioPlayer 仍在播放");
            return;
        }
        writeLog(LogWarning, kTag,
                 "[AudioDebug] voiceReplyFinished fallback: playbackFinished 未触发，补发一次");
        m_lastTtsFinishMs = nowMs();
        emit m_viewModel->voiceReplyFinished();
    });
}

void VoiceCallController::onFloatWindowToggled(bool checked)
{
    const bool comic = UserConfig::getPetStyle() == UserConfig::PetStyle::Comic;
    reportClick(
        ElementId::DesktopPetDisplay, PageId::BotChatPage,
        m_context.pageSession ? m_context.pageSession() : std::string(),
        {{"bot_id", m_context.botId ? m_context.botId().toStdString() : std::string()},
         {"bot_name", m_context.botName ? m_context.botName().toStdString() : std::string()},
         {"btn_status", checked ? "on" : "off"},
         {"desktop_pet_id", comic ? "2" : "1"}});
    writeLog(LogInfo, "FloatWindow", "悬浮窗开关 toggled: %s → %s", checked ? "OFF→ON" : "ON→OFF",
             checked ? "展示悬浮窗" : "隐藏悬浮窗");
    emit floatWindowVisibilityChangeRequested(checked);
}

}
