/*
 * Turns pushes from the router into calls on the room, rows in the message list and signals. Chat
 * pushes are parsed and handed to the room with their push type, while system reminders are sorted
 * by subtype into energy, anti-addiction and renewal handling. An energy reminder during a voice
 * call can leave a hang-up pending, held in one flag and one timer. The end of the speech, its
 * failure and the timer all meet in the same method, which acts only while that flag is set.
 */
#include "chat/model/push/PushDispatcher.h"

#include "chat/model/MessageListModel.h"
#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/PushRouter.h"
#include "proto/e_chat.pb.h"
#include "proto/push_common.pb.h"

#include <QDateTime>
#include <QTimer>

namespace lumiaro {

namespace common = nexo::qz::common;
using nexo::qz::e_chat_server::SendMessageRsp;

namespace {

constexpr const char* kTag = PushRouter::kLogTag;

// On false the message may be partly filled, so callers use it only after true. The failure text
// is logged through "%s", which keeps a percent sign in it from being read as a format.
template <typename Message>
bool parseInto(Message& message, const std::string& bytes, const char* failure)
{
    if (message.ParseFromString(bytes))
        return true;
    writeLog(LogWarning, kTag, "%s", failure);
    return false;
}

} // namespace

PushDispatcher::PushDispatcher(Room& room, MessageListModel& model, PushRouter& router,
                               const buddy::BuddyPlayStatus& play, QObject* parent,
                               std::chrono::milliseconds energyHangupTimeout)
    : QObject(parent)
    , m_room(room)
    , m_model(model)
    , m_play(play)
    , m_energyHangupTimer(new QTimer(this))
{
    m_energyHangupTimer->setSingleShot(true);
    m_energyHangupTimer->setInterval(energyHangupTimeout);
    connect(m_energyHangupTimer, &QTimer::timeout, this, [this] {
        hangUpAfterEnergyLine("语音耗尽: npc 语音播放超时(10s)未完成，强制中断通话", LogWarning);
    });
    // Comes last because the handlers use the members and the timer set up above.
    subscribe(router);
}

void PushDispatcher::subscribe(PushRouter& router)
{
    const auto chatStream = [this](const common::PushMsg& push) { handleChatStream(push); };
    router.subscribe(common::ETT_CHAT_MESSAGE, this, chatStream);
    router.subscribe(common::ETT_INTERACTIVE_CHAT_MESSAGE, this, chatStream);
    router.subscribe(common::ETT_SYSTEM_MSG_REMIND, this, [this](const common::PushMsg& push) {
        common::SystemRemindMsg remind;
        if (parseInto(remind, push.notification_data().msg_buff(), "SystemRemindMsg 反序列化失败"))
            handleSystemRemindMsg(remind);
    });
}

void PushDispatcher::handleChatStream(const common::PushMsg& push)
{
    SendMessageRsp response;
    if (parseInto(response, push.notification_data().msg_buff(), "SendMessageRsp 反序列化失败"))
        m_room.handleSendMessageRsp(response, push.msg_type());
}

// Only the no-energy subtype leaves the switch by break and runs the code below it; the other
// cases return.
void PushDispatcher::handleSystemRemindMsg(const common::SystemRemindMsg& remind)
{
    switch (remind.msg_type()) {
    case common::SMT_CONSUME_NO_ENERGY:
        break;
    case common::SMT_ANTI_ADDICTION:
        handleAntiAddictionRemind(remind);
        return;
    case common::SMT_RENEW_REMINDER:
        handleRenewRemind(remind);
        return;
    default:
        writeLog(LogInfo, kTag, "系统提醒: 非目标子类型，忽略 msg_type=%d", int(remind.msg_type()));
        return;
    }
    // The subtype and the oneof are separate fields and may disagree. Reading an unset content
    // would yield a default instance, whose empty text would raise the popup with the fallback
    // wording.
    if (!remind.has_consume_qualify()) {
        writeLog(LogWarning, kTag,
                 "系统提醒: 能量限制内容体缺失(oneof 未设置)，丢弃 msg_content_case=%d",
                 int(remind.msg_content_case()));
        return;
    }
    const common::ConsumeQualifyContent& content = remind.consume_qualify();
    EnergyLimitPopupData data;
    const bool fallback = content.content().empty();
    data.content =
        fallback ? CommerceService::energyExhaustedText : QString::fromStdString(content.content());
    data.iconUrl = QString::fromStdString(content.icon_url());
    data.consumeScene = content.consume_scene();
    writeLog(LogInfo, kTag, "系统提醒: 命中能量不足弹窗, 兜底文案=%d, 图标=%s, 消费场景=%d",
             int(fallback), data.iconUrl.isEmpty() ? "空" : "有", data.consumeScene);
    emit energyLimitPopupRequested(data);
    emit energyBalanceRefreshRequested();

    const QString voiceLine = QString::fromStdString(content.voice_info().tts_url());
    const bool inCall = m_room.inVoiceCall();
    // During play without a call, the line is at most spoken and nothing is interrupted. With a
    // call, control falls through to the hang-up, whether or not play is on. With neither, the
    // popup has been requested but the line is not spoken.
    if (m_play.playing()) {
        writeLog(LogInfo, kTag, "系统提醒: 陪玩态能量耗尽，软着陆（对局继续，已立即弹窗）");
        if (!inCall) {
            if (!voiceLine.isEmpty())
                m_room.playTtsUrl(voiceLine);
            return;
        }
        writeLog(LogInfo, kTag, "系统提醒: 陪玩+通话并存，继续执行通话中断编排");
    }
    if (inCall)
        onVoiceEnergyDepleted(voiceLine);
    else
        writeLog(LogWarning, kTag,
                 "onVoiceEnergyDepleted: 非通话态不应进入此方法，忽略（语义守卫）");
}

// Pauses a reply in progress first, then either ends the call at once, when there is no line to
// speak, or leaves the hang-up pending until the line is over.
void PushDispatcher::onVoiceEnergyDepleted(const QString& voiceLine)
{
    if (m_room.generating()) {
        writeLog(LogInfo, kTag, "语音耗尽: 正在生成回复，打断当前 bot 回复（暂停）");
        m_room.pauseCurrentReply();
    }
    if (voiceLine.isEmpty()) {
        writeLog(LogInfo, kTag, "语音耗尽: tts_url 为空，需立即中断");
        writeLog(LogInfo, kTag, "系统提醒: 语音态能量耗尽且无可用语音，立即中断通话");
        m_room.interruptVoiceCall();
        return;
    }
    // Set before playback is requested, so that an end or failure reported from within playTtsUrl
    // already finds the hang-up pending. The timer started afterwards then expires without effect.
    m_energyHangupPending = true;
    writeLog(LogInfo, kTag, "语音耗尽: 安排 npc 语音播报，播完中断通话");
    m_room.playTtsUrl(voiceLine);
    // Starting a running timer restarts it: with the default 10000 ms, a second reminder 4 s into
    // the wait moves the time-out to 14 s after the first.
    m_energyHangupTimer->start();
}

void PushDispatcher::onTtsQueueFinished()
{
    hangUpAfterEnergyLine("playTtsUrl: 能量耗尽语音播完，自动中断通话", LogInfo);
}

void PushDispatcher::onTtsQueueFailed()
{
    hangUpAfterEnergyLine("playTtsUrl: 播放异常，立即中断语音通话 (reason=tts_failed)", LogWarning);
}

// Clearing the flag matters as much as stopping the timer: the speech queue may still run dry
// later, and a flag left set would then interrupt whatever call is running.
void PushDispatcher::cancelEnergyHangup()
{
    m_energyHangupPending = false;
    m_energyHangupTimer->stop();
}

void PushDispatcher::hangUpAfterEnergyLine(const char* logLine, int level)
{
    // Whichever comes first, the end of the speech or the time-out, hangs up; the other finds
    // nothing to do.
    if (!m_energyHangupPending)
        return;
    // Cleared before the room is called, so that a call back into this class during the
    // interruption cannot hang up a second time.
    m_energyHangupPending = false;
    m_energyHangupTimer->stop();
    writeLog(level, kTag, "%s", logLine);
    m_room.interruptVoiceCall();
}

void PushDispatcher::handleAntiAddictionRemind(const common::SystemRemindMsg& remind)
{
    if (!remind.has_anti_addiction()) {
        writeLog(LogWarning, kTag, "防沉迷提醒: 内容体缺失(oneof 未设置)，丢弃 msg_content_case=%d",
                 int(remind.msg_content_case()));
        return;
    }
    // Trimming comes before the empty check, so a text of only spaces or line breaks is dropped
    // too.
    const QString text = QString::fromStdString(remind.anti_addiction().content()).trimmed();
    if (text.isEmpty()) {
        writeLog(LogWarning, kTag, "防沉迷提醒: content 为空，丢弃");
        return;
    }
    writeLog(LogInfo, kTag, "防沉迷提醒: %s", qUtf8Printable(text));
    ChatMessage row;
    // A row with this sender is neither the user's nor the bot's, so
    // ChatHistoryPager::rowsNewerThanPage does not carry it over when the newest page replaces the
    // list.
    row.sender = ChatMessageSender::Reminder;
    row.msgType = common::MSG_TYPE_TEXT;
    row.text.set_text(text.toStdString());
    row.sendTime = QDateTime::currentMSecsSinceEpoch();
    m_model.upsertMessage(row);
}

// Leaves the message list untouched: the text goes out by signal only.
void PushDispatcher::handleRenewRemind(const common::SystemRemindMsg& remind)
{
    if (!remind.has_renew_reminder()) {
        writeLog(LogWarning, kTag, "续费提醒: 内容体缺失(oneof 未设置)，丢弃 msg_content_case=%d",
                 int(remind.msg_content_case()));
        return;
    }
    const QString text = QString::fromStdString(remind.renew_reminder().content()).trimmed();
    if (text.isEmpty()) {
        writeLog(LogWarning, kTag, "续费提醒: content 为空，丢弃");
        return;
    }
    writeLog(LogInfo, kTag, "续费提醒: %s", qUtf8Printable(text));
    emit renewReminderArrived(text);
}

} // namespace lumiaro
