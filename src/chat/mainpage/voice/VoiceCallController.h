#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace lumiaro {

class ChatInputWidget;
class ChatRoomViewModel;

/// The chat page's side of voice: the input's call button starts and ends calls, the talk
/// button records push-to-talk takes, capture errors and failing devices end the call, the
/// character's spoken replies are passed on for the float window, and the pet panel's float
/// switch is reported and passed on.
///
/// Its state stands for the page's "stopping call" flag and its "last text-to-speech finish".
/// GUI thread.
class VoiceCallController : public QObject {
    Q_OBJECT

public:
    /// What the click report of the float switch needs of the page.
    struct PageContext {
        std::function<std::string()> pageSession;
        std::function<QString()> botId;
        std::function<QString()> botName;
    };

    /// `page` hosts the toasts and owns this object; `input` may be null.
    VoiceCallController(QWidget* page, ChatRoomViewModel* viewModel, ChatInputWidget* input,
                        PageContext context,
                        std::chrono::milliseconds replyFinishFallback = std::chrono::seconds(3));

    /// Ends the call, whoever asks; a second request while it runs only logs.
    void stopVoiceCall();
    void startTalkCapture();
    void stopTalkCapture();
    void onFloatWindowToggled(bool checked);

signals:
    void ttsPlaybackStarted(bool isStreaming);
    void ttsPlaybackFinished();
    void floatWindowVisibilityChangeRequested(bool visible);

private:
    void onCallToggled(bool active);
    void onUserVoiceAmplitude(double amplitude);
    void onVoiceCaptureError(const QString& message);
    void onCallAudioDeviceFailed();
    void onVoiceReplyStarted(bool isStreaming);
    void onVoiceReplyFinished();
    void onReplyRoundFinished();
    void settleInput();

    QWidget* m_page;
    ChatRoomViewModel* m_viewModel;
    QPointer<ChatInputWidget> m_input;
    PageContext m_context;
    std::chrono::milliseconds m_replyFinishFallback;
    bool m_stoppingCall = false;
    qint64 m_lastTtsFinishMs = 0;
};

}
