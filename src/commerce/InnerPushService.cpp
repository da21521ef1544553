#include "commerce/InnerPushService.h"

#include "commerce/StatUrlReporter.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/PushRouter.h"
#include "proto/push_common.pb.h"
#include "sdk/trovik/TrovikAgent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <google/protobuf/text_format.h>

namespace commerce {

namespace common = nexo::qz::common;

namespace {

constexpr const char* kTag = PushRouter::kLogTag;
constexpr int kLoggedUrlLength = 200;

/// Keys of `stat_infos`.
enum StatKey : int { kClickStats = 3, kExposureStats = 2, kArrivalStats = 5 };

std::string oneLine(const google::protobuf::Message& message)
{
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.SetUseUtf8StringEscaping(true);
    std::string text;
    printer.PrintToString(message, &text);
    return text;
}

template <typename StatInfos>
void reportStats(const StatInfos& statInfos, int key)
{
    const auto found = statInfos.find(key);
    if (found == statInfos.end())
        return;
    QStringList urls;
    for (const std::string& url : found->second.stat_urls())
        urls.append(QString::fromStdString(url));
    if (!urls.isEmpty())
        StatUrlReporter::reportUrls(urls);
}

/// How an error report names the thread that files it.
QByteArray reportingThreadName()
{
    QThread* thread = QThread::currentThread();
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread == app->thread())
        return "main";
    const QString name = thread ? thread->objectName() : QString();
    return name.isEmpty() ? QByteArray("worker") : name.toUtf8();
}

QString agentOfUrl(const QString& jumpUrl)
{
    const QUrlQuery query(QUrl(jumpUrl).query());
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name.compare(QStringLiteral("agent_id"), Qt::CaseInsensitive) == 0)
            return value.trimmed();
    return {};
}

} // namespace

InnerPushService::InnerPushService(PushRouter& router, const lumiaro::buddy::BuddyPlayStatus& play,
                                   CallProbe inVoiceCall, QObject* parent)
    : QObject(parent)
    , m_play(play)
    , m_inVoiceCall(std::move(inVoiceCall))
{
    router.subscribe(common::ETT_INNER_PUSH, this, [this](const common::PushMsg& push) {
        common::InnerPushMsg inner;
        if (!inner.ParseFromString(push.notification_data().msg_buff())) {
            writeLog(LogWarning, kTag, "InnerPushMsg 反序列化失败");
            return;
        }
        handleInnerPushMsg(inner);
    });
}

void InnerPushService::handleInnerPushMsg(const common::InnerPushMsg& push)
{
    switch (push.msg_type()) {
    case common::IPMT_COMMON_NOTIFY_MSG:
        if (!push.has_common_notify()) {
            writeLog(LogWarning, kTag,
                     "内 Push 通用通知: 内容体缺失或不匹配，丢弃 msg_content_case=%d",
                     int(push.msg_content_case()));
            return;
        }
        handleCommonNotify(push.common_notify());
        return;
    case common::IPMT_BOTTOM_RIGHT_POP_UP_MSG:
        if (!push.has_pop_msg()) {
            writeLog(LogWarning, kTag,
                     "内 Push 右下角弹窗: 内容体缺失或不匹配，丢弃 msg_content_case=%d",
                     int(push.msg_content_case()));
            return;
        }
        handleBottomRightPopup(push.pop_msg());
        return;
    default:
        writeLog(LogInfo, kTag, "内 Push: 未知子类型，忽略 msg_type=%d", int(push.msg_type()));
    }
}

void InnerPushService::handleCommonNotify(const common::CommonInnerPushNotifyMsg& notify)
{
    writeLog(LogInfo, kTag, "收到内 Push 通用通知: %s", oneLine(notify).c_str());
    if (shouldSuppressPushForBotMismatch(QString::fromStdString(notify.jump_url()))) {
        reportStats(notify.stat_infos(), kArrivalStats);
        return;
    }
    emit commonNotifyArrived(notify);
}

void InnerPushService::handleBottomRightPopup(const common::BottomRightPopInnerPushMsg& popup)
{
    writeLog(LogInfo, kTag, "收到内 Push 右下角弹窗: %s", oneLine(popup).c_str());
    reportStats(popup.stat_infos(), kArrivalStats);
    emit bottomRightPopupArrived(popup);
}

bool InnerPushService::shouldSuppressPushForBotMismatch(const QString& jumpUrl)
{
    const QString pushBotId = agentOfUrl(jumpUrl);
    if (pushBotId.isEmpty())
        return false;
    // The agent of the signed-in user, from their own store.
    const QString currentBotId = UserConfig::getCurrentAgentId();
    if (currentBotId.isEmpty() || currentBotId == pushBotId)
        return false;
    const bool inPlay = m_play.playing();
    const bool inCall = m_inVoiceCall && m_inVoiceCall();
    if (!inPlay && !inCall)
        return false;

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_lastSuppressedBotId == pushBotId && now - m_lastSuppressedAt < kSuppressionMemoryMs)
        return true;
    m_lastSuppressedBotId = pushBotId;
    m_lastSuppressedAt = now;
    const QString message =
        QStringLiteral("inner push suppressed: bot id mismatch while busy: pushBotId='%1', "
                       "currentBotId='%2', inPlay=%3, inCall=%4, jumpUrl='%5'")
            .arg(pushBotId, currentBotId, inPlay ? QStringLiteral("1") : QStringLiteral("0"),
                 inCall ? QStringLiteral("1") : QStringLiteral("0"),
                 jumpUrl.left(kLoggedUrlLength));
    writeLog(LogWarning, kTag, "%s", qUtf8Printable(message));
    if (Trovik::TrovikAgent* agent = Trovik::loadedTrovikAgent())
        agent->reportCustomError("ChatRoomViewModel::shouldSuppressPushForBotMismatch",
                                 message.toUtf8().constData(), "InnerPushBotIdMismatch", "",
                                 reportingThreadName().constData());
    return true;
}

}
