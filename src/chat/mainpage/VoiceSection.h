#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AgentInfoManager;
class QWidget;

namespace lumiaro {

class ChatInputWidget;
class ChatRoomViewModel;
class VoiceCallController;

namespace chatpage {

/// The chat page's hookup of voice: the page's call controller over the room and the input, told
/// the page's session and character for its reports; the page's requests to end a call and to
/// start or stop a push-to-talk take; and, as the page goes, the room's call ended.
class VoiceSection : public QObject {
    Q_OBJECT

public:
    /// The controller lies on `page`, which owns the section, over `room` and `input` (may be
    /// null); the character `agentId` is named by `agents`. `room` and `agents` outlive the page.
    VoiceSection(QWidget* page, ChatRoomViewModel* room, ChatInputWidget* input,
                 AgentInfoManager& agents, QString agentId);

    void stopVoiceCall();
    void startTalkCapture();
    void stopTalkCapture();
    void onFloatWindowToggled(bool checked);

    /// The room asked for the call to be interrupted: the call switch of `input`, which may be
    /// null, turns off.
    static void interruptCall(ChatInputWidget* input);

    /// The page goes: the room reaches the controller and this section no more, and the room's call
    /// ends.
    void leave();

signals:
    /// The controller's, passed on as it raises them.
    void ttsPlaybackStarted(bool isStreaming);
    void ttsPlaybackFinished();
    void floatWindowVisibilityChangeRequested(bool visible);

private:
    QPointer<ChatRoomViewModel> m_room;
    QPointer<VoiceCallController> m_calls;
};

}
}
