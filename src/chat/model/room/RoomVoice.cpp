/*
 * Joins a chat room view model to the voice collaborators in both directions. Calls from the page
 * go to the session, the device recovery, the push-to-talk recognition or the playback behind the
 * voice object. The collaborators in turn ask this object for the room, its rows and the fields of
 * a send, and each answer is read from the view model at that moment, not cached here. Most
 * signals come out again as the view model's own, while those about the end of the speech queue
 * and of the call stop at this object. The voice object is made last and deleted first, since it
 * asks its questions through this one.
 */
#include "chat/model/room/RoomVoice.h"

#include "chat/model/ChatStreamSender.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallSession.h"

namespace lumiaro {

namespace common = nexo::qz::common;

namespace {
// Compared in isFloatRound with the input source of the first message a round sent.
constexpr qint32 kFloatBallInput = 3;
}

// The voice object gets this object twice, as the room and as the rows. The view model pointer and
// the round callback are declared before it and so are set by the time it is built.
RoomVoice::RoomVoice(ChatRoomViewModel* viewModel, std::function<void()> startNewRound,
                     std::function<bool()> energyHangupPending, VoiceTimings timings)
    : QObject(viewModel)
    , m_viewModel(viewModel)
    , m_startNewRound(std::move(startNewRound))
    , m_voice(new ChatVoice(
          this, this, viewModel->pbRequest(), viewModel->playStatus(), viewModel->callVolume(),
          viewModel->globalVolume(), [this](const QString& reqId) { return isFloatRound(reqId); },
          timings, this))
{
    // Playback asks this source when its file queue is empty or a file fails, and picks the signal
    // to emit by the answer.
    m_voice->playback().setEnergyHangupSource(std::move(energyHangupPending));
    forwardSignals();
}

RoomVoice::~RoomVoice()
{
    // As a child it would go only once this object is no room any more, and ending the call asks
    // the room for its agent and its commerce service. What the ending reaches still finds it.
    delete m_voice;
    // Cleared after the delete, not before: the accessors here go through this pointer, and the
    // call that the delete ends may still use them.
    m_voice = nullptr;
}

// Runs once, from the constructor. A second run would double the connections, and each signal
// would then arrive twice.
void RoomVoice::forwardSignals()
{
    ChatRoomViewModel* vm = m_viewModel;
    connect(m_voice, &ChatVoice::voiceReplyStarted, vm, &ChatRoomViewModel::voiceReplyStarted);
    connect(m_voice, &ChatVoice::voiceReplyFinished, vm, &ChatRoomViewModel::voiceReplyFinished);
    connect(m_voice, &ChatVoice::voiceBubbleAnimationStarted, vm,
            &ChatRoomViewModel::voiceBubbleAnimationStarted);
    connect(m_voice, &ChatVoice::voiceBubbleAnimationStopped, vm,
            &ChatRoomViewModel::voiceBubbleAnimationStopped);
    connect(m_voice, &ChatVoice::voiceDownloadStarted, vm,
            &ChatRoomViewModel::voiceDownloadStarted);
    connect(m_voice, &ChatVoice::voiceDownloadFinished, vm,
            &ChatRoomViewModel::voiceDownloadFinished);
    connect(m_voice, &ChatVoice::voiceDownloadFailed, vm, &ChatRoomViewModel::voiceDownloadFailed);
    connect(m_voice, &ChatVoice::voicePlaybackFailed, vm, &ChatRoomViewModel::voicePlaybackFailed);
    connect(m_voice, &ChatVoice::lowVolumeHintRequested, vm,
            &ChatRoomViewModel::lowVolumeHintRequested);
    connect(m_voice, &ChatVoice::userVoiceAmplitudeChanged, vm,
            &ChatRoomViewModel::userVoiceAmplitudeChanged);
    connect(m_voice, &ChatVoice::botVoiceAmplitudeChanged, vm,
            &ChatRoomViewModel::botVoiceAmplitudeChanged);
    connect(m_voice, &ChatVoice::voiceCaptureError, vm, &ChatRoomViewModel::voiceCaptureError);
    connect(m_voice, &ChatVoice::callAudioDeviceFailed, vm,
            &ChatRoomViewModel::callAudioDeviceFailed);
    // These four go to this object's signals and not to the view model's, so whoever runs the
    // hang-up has to connect here.
    connect(m_voice, &ChatVoice::ttsQueueFinished, this, &RoomVoice::ttsQueueFinished);
    connect(m_voice, &ChatVoice::ttsQueueFailed, this, &RoomVoice::ttsQueueFailed);
    connect(m_voice, &ChatVoice::voiceCallEnded, this, &RoomVoice::voiceCallEnded);
    connect(m_voice, &ChatVoice::callConnectFailed, this, &RoomVoice::callConnectFailed);
    // Replies that arrive on the voice socket are handled as those of the main one.
    connect(m_voice, &ChatVoice::frameReceived, vm, &ChatRoomViewModel::handleIncomingMessage);

    // The recognition is connected directly because the voice object does not pass on its requests
    // to send or to show a notice.
    TalkRecognition& talk = m_voice->talk();
    // sendMessage is overloaded, so the member pointer has to name the variant that takes a list
    // of messages.
    connect(&talk, &TalkRecognition::sendRequested, vm,
            qOverload<const QList<ChatMessage>&>(&ChatRoomViewModel::sendMessage));
    connect(&talk, &TalkRecognition::noticeRequested, this, &RoomVoice::appendNotice);
}

void RoomVoice::beginVoiceCall()
{
    m_voice->call().beginVoiceCall();
}

void RoomVoice::endVoiceCall()
{
    m_voice->call().endVoiceCall();
}

void RoomVoice::setMicMuted(bool muted)
{
    m_voice->call().setMicMuted(muted);
}

void RoomVoice::scheduleAudioDeviceRebuild(bool inputChanged, bool outputChanged)
{
    m_voice->devices().scheduleAudioDeviceRebuild(inputChanged, outputChanged);
}

// Nothing is returned: messages to send and notices to show come back later through the two
// recognition signals connected in forwardSignals.
void RoomVoice::talkReleaseAndSend(const QByteArray& pcm, const TalkAsrSendOptions& options)
{
    m_voice->talk().talkReleaseAndSend(pcm, options);
}

void RoomVoice::playTtsUrl(const QString& url)
{
    m_voice->playback().playTtsUrl(url);
}

void RoomVoice::dropTtsQueue()
{
    m_voice->playback().dropTtsQueue();
}

void RoomVoice::setMouthService(IMouthSubstituteService* service)
{
    m_voice->playback().setMouthService(service);
}

void RoomVoice::handleStreamedSpeech(const nexo::qz::e_chat_server::SendMessageRsp& rsp)
{
    // Two filters come before playback: the element must be an audio stream, and the room must be
    // this one. A response without a room id passes the second, so with room A open, speech for A
    // or for no room plays and speech for B is dropped.
    const common::MsgInfo& info = rsp.msg_info();
    if (info.msg_detail().stream_msg_element().msg_type() != common::MSG_TYPE_AUDIO_STREAM)
        return;
    // Another room's speech must not play here.
    if (!info.chat_room_id().empty() && QString::fromStdString(info.chat_room_id()) != chatRoomId())
        return;
    // The event tells playback when the reply is finished, and the request id lets it look up
    // through isFloatRound where the round came from.
    m_voice->playback().handleAudioStream(info, rsp.msg_event(),
                                          QString::fromStdString(rsp.req_id()));
}

// Returned by reference, so a caller that wants to compare ids across a change of call has to take
// a copy first.
const QString& RoomVoice::voiceSessionId() const
{
    return m_voice->call().voiceSessionId();
}

bool RoomVoice::inputUnavailable() const
{
    return m_voice->devices().isInputUnavailable();
}

bool RoomVoice::outputUnavailable() const
{
    return m_voice->devices().isOutputUnavailable();
}

// Read from the room info on each question, so a changed room shows in the next answer.
QString RoomVoice::chatRoomId() const
{
    return QString::fromStdString(m_viewModel->roomInfo().chat_room_id());
}

QString RoomVoice::agentId() const
{
    return QString::fromStdString(m_viewModel->roomInfo().agent_id());
}

QString RoomVoice::reqId() const
{
    return m_viewModel->reqId();
}

CommerceService& RoomVoice::commerce() const
{
    return m_viewModel->commerce();
}

// Builds a whole chat request with no content of its own and copies the shared fields out of it,
// so that voice sends and typed sends cannot drift apart.
void RoomVoice::fillSendContext(nexo::qz::e_chat_server::SendMessageReq& request) const
{
    // The scene, the game and the play session are those of every chat send.
    const auto context = ChatStreamSender::buildRequest({}, {}, false, m_viewModel->roomInfo(), {},
                                                        m_viewModel->playStatus());
    // The extra info is replaced as a whole, so what a caller wants to add to it has to be set
    // after this call. Other fields of the request stay as they were.
    request.set_scene(context.scene());
    request.set_kelvo_session_id(context.kelvo_session_id());
    *request.mutable_ext_info() = context.ext_info();
}

std::optional<ChatMessage> RoomVoice::message(qint64 elementMsgId) const
{
    const MessageListModel* model = m_viewModel->messageModel();
    // Row 0 is a valid find; a negative row means that the element is not in the list and becomes
    // an empty result.
    const int row = model->rowForElementId(elementMsgId);
    if (row < 0)
        return std::nullopt;
    return model->messageAt(row);
}

// The result matters to the caller: playback logs the write and marks the audio as used when it is
// true.
bool RoomVoice::edit(qint64 elementMsgId, const std::function<void(ChatMessage&)>& edit)
{
    return m_viewModel->messageModel()->editMessage(elementMsgId, edit);
}

void RoomVoice::appendNotice(const QString& text)
{
    m_viewModel->messageModel()->appendSystemMessage(text);
}

// The first message decides for the whole round: sources 3 and 1 give true, 1 and 3 give false. An
// unknown request id gives false.
bool RoomVoice::isFloatRound(const QString& reqId) const
{
    const auto& sent = m_viewModel->sentMessagesByReqId();
    const auto found = sent.constFind(reqId);
    // The order of the checks counts, since first() may not be called on an empty list.
    return found != sent.cend() && !found->isEmpty()
           && found->first().inputSource == kFloatBallInput;
}

}
