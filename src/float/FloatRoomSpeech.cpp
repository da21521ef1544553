/*
 * Carries text and voice between the bound chat room and the ball. bindRoom swaps the room's
 * connections; typed text leaves through sendText, while lines, amplitudes and playback events
 * come in and end as calls on the ball. Two flags, user_speaking_ and bot_speaking_, hold who
 * talks, and a handler that changes one must call updateSpeakingState afterwards to make it
 * visible. The incoming handlers run inside guarded and do nothing when no ball can be had.
 */
#include "float/FloatRoomSpeech.h"

#include "account/AgentInfoManager.h"
#include "chat/bubbles/EmoticonTextUtil.h"
#include "chat/model/ChatMessage.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "net/UserSession.h"
#include "ui/style/Palette.h"

#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace lumiaro {
namespace {

constexpr int kRoleUser = 1;
constexpr int kRoleBot = 2;
// Marks text sent from the ball. onTtsPlaybackStarted looks for the same value in the sent
// messages to tell whose reply is being spoken, so sending and checking must agree on it.
constexpr qint32 kFloatBallSource = 3;
constexpr qint32 kMsgTypeText = 1;
/// A voice amplitude above this is speech.
constexpr double kSpeechAmplitude = 0.01;
// Counted from the last loud sample: with loud samples at 0 and 250 ms, the user stops speaking at
// 550 ms.
constexpr int kUserVoiceStopMs = 300;
constexpr int kAmplitudeLogEvery = 20;

constexpr int kChatTextAlpha = 200;
constexpr int kEmoticonSize = 16;

QString signedInUserName()
{
    return QString::fromStdString(UserSession::instance().userInfo().name());
}

}

QString currentBotName(AgentInfoManager& agents)
{
    // Looked up at each call, so the name follows a change of the current character.
    return agents.getDisplayName(UserConfig::getCurrentAgentId());
}

FloatRoomSpeech::FloatRoomSpeech(Faces faces, Listen listen, AgentInfoManager& agents,
                                 QObject* parent)
    : QObject(parent)
    , faces_(std::move(faces))
    , listen_(std::move(listen))
    , agents_(agents)
{
}

// Binding the same room again renews its connections but keeps the speaking flags. The old
// connections go first, otherwise each line would be handled twice.
void FloatRoomSpeech::bindRoom(ChatRoomViewModel* room)
{
    for (const QMetaObject::Connection& connection : std::as_const(room_connections_))
        disconnect(connection);
    room_connections_.clear();
    // The room let go will not say that its speech ended: nobody speaks in the next one yet.
    if (room != room_ && anyoneSpeaking()) {
        // Without this the timeout would still come, and log and announce an end of speech that
        // quiet has already dealt with.
        if (user_voice_stop_timer_)
            user_voice_stop_timer_->stop();
        quiet();
    }
    room_ = room;
    if (!room)
        return;
    room_connections_ = listen_(*room);
    ensureUserVoiceStopTimer();
}

ChatRoomViewModel* FloatRoomSpeech::room() const
{
    return room_;
}

void FloatRoomSpeech::ensureUserVoiceStopTimer()
{
    if (!user_voice_stop_timer_) {
        user_voice_stop_timer_ = new QTimer(this);
        user_voice_stop_timer_->setSingleShot(true);
        // The user's next word races this timer: a coarse one would end the speech 5 % early.
        user_voice_stop_timer_->setTimerType(Qt::PreciseTimer);
        connect(user_voice_stop_timer_, &QTimer::timeout, this, [this] {
            writeLog(LogInfo, "UserVoice", "用户静音 300ms → 判定停止说话");
            user_speaking_ = false;
            updateSpeakingState();
        });
    }
}

void FloatRoomSpeech::updateSpeakingState()
{
    // The mini menu hears about the user alone, and hears it even when no ball is built.
    if (FloatMiniMenuViewModel* vm = faces_.miniMenu())
        vm->onUserSpeakingChanged(user_speaking_);
    // Uses builtBall rather than ball, so that telling a state never causes a ball to be built.
    VyrPopupBall* ball = faces_.builtBall();
    if (!ball)
        return;
    // The character outranks the user: with both flags set the ball shows BotSpeaking while the
    // menu is still told that the user speaks.
    const SpeakingState state = bot_speaking_    ? SpeakingState::BotSpeaking
                                : user_speaking_ ? SpeakingState::UserSpeaking
                                                 : SpeakingState::Idle;
    ball->SetSpeakingState(int(state));
}

void FloatRoomSpeech::quiet()
{
    // Both flags are cleared before updateSpeakingState reads them. A stop timer still running
    // does no harm: its timeout clears user_speaking_ once more.
    user_speaking_ = false;
    bot_speaking_ = false;
    if (VyrPopupBall* ball = faces_.builtBall())
        ball->setBotSpeaking(false);
    updateSpeakingState();
}

void FloatRoomSpeech::onUserVoiceAmplitude(double amplitude)
{
    guarded("FloatVoice", "onUserVoiceAmplitude: 异常", [&] {
        VyrPopupBall* ball = faces_.ball();
        if (!ball)
            return;
        // The ball gets each level, quiet ones too; the threshold below concerns just the speaking
        // flag.
        ball->SetSpeakingAmplitude(amplitude);
        // Shared by all instances and never reset; it thins the log to every 20th sample.
        static int samples = 0;
        if (++samples % kAmplitudeLogEvery == 0)
            writeLog(LogInfo, "UserVoice", "recv amplitude=%.3f user_speaking=%d", amplitude,
                     int(user_speaking_));
        // A level of exactly 0.01 still counts as quiet. Quiet samples leave the timer alone, so
        // it runs out unless a louder one restarts it.
        if (amplitude <= kSpeechAmplitude)
            return;
        if (!user_speaking_) {
            user_speaking_ = true;
            writeLog(LogInfo, "UserVoice", "用户开始说话（amplitude=%.3f > 0.01）", amplitude);
            updateSpeakingState();
        }
        // Samples may arrive before bindRoom has made the timer, so it is ensured here as well.
        ensureUserVoiceStopTimer();
        user_voice_stop_timer_->start(kUserVoiceStopMs);
    });
}

void FloatRoomSpeech::sendText(const QString& text)
{
    // room_ is a QPointer and turns null when the room is destroyed, so text typed after that is
    // dropped.
    if (!room_ || text.isEmpty())
        return;
    writeLog(LogInfo, "FloatSync", "悬浮球发送文本, 长度=%d", int(text.size()));
    room_->sendMessage({buildOutgoingChatMessage(text, kMsgTypeText, kFloatBallSource, 0)});
}

void FloatRoomSpeech::showText(const nexo::qz::common::TextMsgContent& textContent, bool from_bot)
{
    guarded("FloatVoice", "showText: 异常", [&] {
        VyrPopupBall* ball = faces_.ball();
        if (!ball)
            return;
        const QString text = QString::fromStdString(textContent.text());
        if (text.isEmpty())
            return;
        const int role = from_bot ? kRoleBot : kRoleUser;
        // The open ball shows the line in its chat area, as plain text unless it carries
        // emoticons. The docked one falls through to the mini speech below.
        if (!ball->model()->minimized()) {
            if (textContent.emoticon_map().empty()) {
                ball->showChatText(text, role);
                return;
            }
            // The document takes the input's font so that it matches typed text; with no input the
            // ball's own font serves.
            const QWidget* input = ball->chatInput();
            ball->showChatDocument(EmoticonTextUtil::applyEmoticons(
                                       textContent, input ? input->font() : ball->font(),
                                       Palette::withAlpha(Palette::kWhite, kChatTextAlpha),
                                       ball->width(), kEmoticonSize, nullptr),
                                   role);
            return;
        }
        // Beside the docked avatar a line of the user's never covers the character's speech.
        if (!from_bot && bot_speaking_)
            return;
        ball->showMiniSpeech(from_bot ? currentBotName(agents_) : signedInUserName(), text, role);
    });
}

void FloatRoomSpeech::onTtsPlaybackStarted(bool isStreaming)
{
    guarded("FloatVoice", "onTtsPlaybackStarted: 异常", [&] {
        VyrPopupBall* ball = faces_.ball();
        if (!ball)
            return;
        if (!isStreaming) {
            writeLog(LogDebug, "FloatVoice",
                     "ttsPlaybackStarted 过滤: 非流式 TTS（气泡回放），不驱动浮球动画");
            return;
        }
        // Only the reply to words sent from the ball animates it, and never during a call.
        const bool inCall = ball->model()->callActive();
        const QString reqId = room_ ? room_->reqId() : QString();
        const bool audioOnly = room_ && room_->audioOnlyRound();
        bool fromBall = false;
        // One message with the ball's source among those sent under this request id is enough.
        // Without a room fromBall stays false, and the reply is filtered out below.
        if (room_)
            for (const ChatMessage& sent : room_->sentMessagesByReqId().value(reqId))
                fromBall = fromBall || sent.inputSource == kFloatBallSource;
        if (inCall || !fromBall || audioOnly) {
            writeLog(LogDebug, "FloatVoice",
                     "ttsPlaybackStarted 过滤: 语音通话或(非浮窗或AudioOnly回合), 不驱动浮球 bot "
                     "说话动画 (m_reqId=%s, inCall=%d, audioOnly=%d)",
                     qUtf8Printable(reqId), int(inCall), int(audioOnly));
            return;
        }
        bot_speaking_ = true;
        ball->setBotSpeaking(true);
        updateSpeakingState();
    });
}

void FloatRoomSpeech::onTtsPlaybackFinished()
{
    guarded("FloatVoice", "onTtsPlaybackFinished: 异常", [&] {
        VyrPopupBall* ball = faces_.ball();
        if (!ball)
            return;
        // Not filtered like the start: the end of a reply that never animated the ball merely
        // clears a clear flag. If the user is still speaking, the ball falls back to UserSpeaking.
        bot_speaking_ = false;
        ball->setBotSpeaking(false);
        updateSpeakingState();
    });
}

void FloatRoomSpeech::onBotVoiceAmplitude(double amplitude)
{
    guarded("FloatVoice", "onBotVoiceAmplitude: 异常", [&] {
        if (VyrPopupBall* ball = faces_.ball())
            ball->SetBotSpeakingAmplitude(amplitude);
    });
}

}
