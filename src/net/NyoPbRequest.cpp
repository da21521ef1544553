#include "net/NyoPbRequest.h"

#include "core/log/Log.h"
#include "net/Envelope.h"
#include "net/Gateway.h"
#include "net/NetworkClient.h"
#include "net/QuaString.h"
#include "net/ResultCodes.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "proto/RedactedText.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QStringList>

namespace {

constexpr char kTag[] = "NyoPbRequest";
constexpr int kAgentPageSize = 50;
constexpr int kChatHistoryPageSize = 100;
constexpr char kUploadName[] = "abcd";
constexpr int kSpeechSampleRate = 16000;
constexpr int kSpeechBitDepth = 16;

using namespace nexo::qz;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

template <typename Field, typename List>
void appendAll(Field* field, const List& values)
{
    for (const auto& value : values)
        field->Add(value);
}

/// The positions as the log shows them: "all" for none.
QString positionList(const std::vector<common::RedDotPos>& positions)
{
    if (positions.empty())
        return QStringLiteral("all");
    QStringList numbers;
    for (const common::RedDotPos position : positions)
        numbers << QString::number(int(position));
    return numbers.join(u',');
}

}

NyoPbRequest::NyoPbRequest(QObject* parent)
    : QObject(parent)
    , m_client(new NetworkClient(this))
{
}

void NyoPbRequest::call(const google::protobuf::Message& body, ReplyCallback& onSuccess,
                        FailureCallback& onFailure)
{
    Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    sendQzProxyAuthRequestAsync(std::move(request), std::move(onSuccess), std::move(onFailure));
}

void NyoPbRequest::sendQzProxyAuthRequestAsync(Request request, ReplyCallback onSuccess,
                                               FailureCallback onFailure)
{
    if (!UserSession::instance().isLoggedIn()) {
        writeLog(LogWarning, kTag, "sendQzProxyAuthRequestAsync: 用户未登录");
        callIfSet(onFailure, kLocalFailure, QStringLiteral("用户未登录"));
        return;
    }
    sendRenewingFirst(std::move(request), std::move(onSuccess), std::move(onFailure),
                      {"sendQzProxyAuthRequestAsync: accessToken过期，等待刷新",
                       "sendQzProxyAuthRequestAsync: 刷新token失败",
                       "sendQzProxyAuthRequestAsync: 刷新token成功，继续发送请求"});
}

void NyoPbRequest::sendRenewingFirst(Request request, ReplyCallback onSuccess,
                                     FailureCallback onFailure, const RenewalLines& lines)
{
    if (UserAuth::instance().isAccessTokenValid()) {
        fillAuthAndSendQzProxyRequest(std::move(request), std::move(onSuccess),
                                      std::move(onFailure));
        return;
    }
    writeLog(LogInfo, kTag, "%s", lines.expired);
    // The connection made with this object as context drops the call with it, and brings the
    // result to this object's thread.
    UserAuth::instance().refreshToken(
        this, [this, request = std::move(request), onSuccess = std::move(onSuccess),
               onFailure = std::move(onFailure), lines](bool renewed) {
            if (!renewed) {
                if (lines.failed)
                    writeLog(LogWarning, kTag, "%s", lines.failed);
                callIfSet(onFailure, kLocalFailure, QStringLiteral("刷新token失败"));
                return;
            }
            if (lines.renewed)
                writeLog(LogInfo, kTag, "%s", lines.renewed);
            fillAuthAndSendQzProxyRequest(request, onSuccess, onFailure);
        });
}

void NyoPbRequest::fillAuthAndSendQzProxyRequest(Request request, ReplyCallback onSuccess,
                                                 FailureCallback onFailure)
{
    // Taken before the credential: a logout in between only makes the answer count as stale.
    const quint64 generation = UserAuth::instance().tokenGeneration();
    envelope::fillAuthInfo(request);
    auto hooked = [generation, onSuccess = std::move(onSuccess)](
                      const nexo::qz::e_connect_server::Reply& reply) {
        const int code = reply.fun_ret();
        const bool refused =
            resultcode::endsSession(code) || code == resultcode::kAccessTokenExpired;
        if (refused && UserAuth::instance().tokenGeneration() != generation) {
            // Signed for a session that has ended since: it says nothing about the one of now.
            writeLog(LogInfo, kTag,
                     "fillAuthAndSendQzProxyRequest: 会话已变更，忽略鉴权结果(fun_ret=%d)", code);
        } else if (resultcode::endsSession(code)) {
            writeLog(LogWarning, kTag,
                     "fillAuthAndSendQzProxyRequest: 鉴权失败(fun_ret=%d)，自动登出", code);
            UserSession::instance().requestForcedLogout(resultCodeMessage(code));
        } else if (code == resultcode::kAccessTokenExpired) {
            writeLog(LogInfo, kTag, "fillAuthAndSendQzProxyRequest: accessToken过期，触发刷新");
            UserAuth::instance().refreshToken();
        }
        callIfSet(onSuccess, reply);
    };
    m_client->sendQzProxyRequest(request, std::move(hooked), std::move(onFailure));
}

// Signing in

void NyoPbRequest::auth(int authType, const QString& code, const QString& phoneNumber,
                        ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::AuthReq body;
    body.set_type(static_cast<common::AuthType>(authType));
    switch (authType) {
    case common::AUTH_TYPE_PX:
        body.mutable_px_info()->set_code(utf8(code));
        break;
    case common::AUTH_TYPE_YQ:
        body.mutable_yq_info()->set_code(utf8(code));
        break;
    case common::AUTH_TYPE_PHONE_NUM:
        body.mutable_verify_code_info()->set_code(utf8(code));
        break;
    default:
        writeLog(LogWarning, kTag, "auth called with unsupported AuthType: %d", authType);
        callIfSet(onFailure, kLocalFailure,
                  QStringLiteral("Unsupported AuthType: %1").arg(authType));
        return;
    }
    writeLog(LogInfo, kTag, "auth authReq: %s", proto::redactedText(body).c_str());
    Request request = envelope::forCall(body);
    envelope::setBody(request, body);

    const std::string deviceId = UserSession::instance().userInfo().tamsel36();
    common::UserInfo user;
    user.set_tamsel36(deviceId);
    if (authType == common::AUTH_TYPE_PHONE_NUM) {
        user.set_user_id(utf8(phoneNumber));
        user.set_phone_num(utf8(phoneNumber));
        user.set_user_id_type(common::USER_ID_TYPE_PHONE);
    } else {
        user.set_user_id(deviceId);
        user.set_user_id_type(common::USER_ID_TYPE_TAMSEL36);
    }
    user.set_business_id(common::BUSINESS_ID_KELVO);
    user.set_qua(utf8(buildQuaString()));
    user.mutable_channel_info()->set_channel_id(utf8(gateway::channelId()));
    writeLog(LogInfo, kTag, "auth authUserInfo: %s", proto::redactedText(user).c_str());

    common::AuthInfo credential;
    *credential.mutable_user_info() = user;
    credential.set_timestamp(UserAuth::instance().nowMs());
    envelope::fillAuthInfo(request, credential);
    m_client->sendQzProxyRequest(request, std::move(onSuccess), std::move(onFailure));
}

void NyoPbRequest::authWithInvitationCode(const QString& code, ReplyCallback onSuccess,
                                          FailureCallback onFailure)
{
    e_proxy::AuthReq body;
    body.set_type(common::AUTH_TYPE_INVITE_CODE);
    body.mutable_invite_code_info()->set_code(utf8(code));
    writeLog(LogInfo, kTag, "authWithInvitationCode authReq: %s",
             proto::redactedText(body).c_str());
    Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    // Signed with the tokens of the first step, which run out while the user looks for a code.
    // Renew first, as for a signed-in call: an empty credential would only be refused.
    sendRenewingFirst(std::move(request), std::move(onSuccess), std::move(onFailure),
                      {"authWithInvitationCode: accessToken过期，先刷新再发送", nullptr, nullptr});
}

void NyoPbRequest::login(ReplyCallback onSuccess, FailureCallback onFailure)
{
    const e_proxy::LoginReq body;
    Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    fillAuthAndSendQzProxyRequest(std::move(request), std::move(onSuccess), std::move(onFailure));
}

void NyoPbRequest::refreshToken(ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::RefreshTokenReq body;
    *body.mutable_auth_info() = UserAuth::instance().authInfoWithRefreshToken();
    Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    envelope::fillAuthInfo(request, body.auth_info());
    m_client->sendQzProxyRequest(request, std::move(onSuccess), std::move(onFailure));
}

// Profile and settings

void NyoPbRequest::updUserInfo(const common::UserInfo& userInfo, ReplyCallback onSuccess,
                               FailureCallback onFailure)
{
    e_proxy::UpdUserInfoReq body;
    *body.mutable_user_info() = userInfo;
    writeLog(LogInfo, kTag, "updUserInfo: %s", proto::redactedText(body).c_str());
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getUserSettingInfo(ReplyCallback onSuccess, FailureCallback onFailure)
{
    writeLog(LogInfo, kTag, "getUserSettingInfo: sending");
    call(e_proxy::GetUserSettingInfoReq(), onSuccess, onFailure);
}

void NyoPbRequest::setUserSettingInfo(const common::UserSettingInfo& settingInfo,
                                      const std::vector<int>& fieldIds, ReplyCallback onSuccess,
                                      FailureCallback onFailure)
{
    e_proxy::SetUserSettingInfoReq body;
    *body.mutable_setting_info() = settingInfo;
    appendAll(body.mutable_field_ids(), fieldIds);
    writeLog(LogInfo, kTag, "setUserSettingInfo: %s", proto::redactedText(body).c_str());
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getPreferences(ReplyCallback onSuccess, FailureCallback onFailure)
{
    writeLog(LogInfo, kTag, "getPreferences: sending");
    call(e_proxy::GetPreferencesReq(), onSuccess, onFailure);
}

void NyoPbRequest::setPreferences(const std::vector<common::Preferences>& preferences,
                                  ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::SetPreferencesReq body;
    QStringList keys;
    for (const common::Preferences& preference : preferences) {
        *body.add_setting_info() = preference;
        keys << QString::fromStdString(preference.key());
    }
    writeLog(LogInfo, kTag, "setPreferences: count=%d keys=[%s]", int(preferences.size()),
             qUtf8Printable(keys.join(u',')));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getLinkAccessCode(ReplyCallback onSuccess, FailureCallback onFailure)
{
    writeLog(LogInfo, kTag, "getLinkAccessCode: sending");
    call(e_proxy::GetLinkAccessCodeReq(), onSuccess, onFailure);
}

// Mailbox

void NyoPbRequest::getRedDotInfo(const std::vector<common::RedDotPos>& positions,
                                 ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::GetRedDotInfoReq body;
    for (const common::RedDotPos position : positions)
        body.add_pos_ids(position);
    writeLog(LogInfo, kTag, "getRedDotInfo: sending, pos_count=%d pos_ids=[%s]",
             int(positions.size()), qUtf8Printable(positionList(positions)));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::readRedDot(common::RedDotPos position, ReplyCallback onSuccess,
                              FailureCallback onFailure)
{
    e_proxy::ReadRedDotReq body;
    body.set_pos_id(position);
    writeLog(LogInfo, kTag, "readRedDot: sending, pos=%d", int(position));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getSiteMsgList(ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::GetSiteMsgListReq body;
    body.set_limit_cnt(0);
    body.set_min_time(0);
    body.set_max_time(0);
    writeLog(LogInfo, kTag, "getSiteMsgList: sending, limit=%d", 0);
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getSiteMsgDetail(const std::vector<qint64>& messageIds, ReplyCallback onSuccess,
                                    FailureCallback onFailure)
{
    e_proxy::GetSiteMsgDetailReq body;
    appendAll(body.mutable_msg_ids(), messageIds);
    writeLog(LogInfo, kTag, "getSiteMsgDetail: sending, msg_count=%d", int(messageIds.size()));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::updateSiteMsgStatus(const std::vector<qint64>& messageIds,
                                       ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::UpdateSiteMsgStatusReq body;
    appendAll(body.mutable_msg_ids(), messageIds);
    body.set_status(common::SITE_MSG_STATUS_READ);
    writeLog(LogInfo, kTag, "updateSiteMsgStatus: sending, msg_count=%d status=%d",
             int(messageIds.size()), int(common::SITE_MSG_STATUS_READ));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::handleSiteMsgJump(qint64 messageId, ReplyCallback onSuccess,
                                     FailureCallback onFailure)
{
    e_proxy::HandleSiteMsgJumpReq body;
    body.set_msg_id(messageId);
    writeLog(LogInfo, kTag, "handleSiteMsgJump: sending, msg_id=%lld",
             static_cast<long long>(messageId));
    call(body, onSuccess, onFailure);
}

// Characters

void NyoPbRequest::getAgentList(const QString& tag, ReplyCallback onSuccess,
                                FailureCallback onFailure)
{
    e_proxy::GetAgentListReq body;
    body.set_pos(0);
    body.set_limit_cnt(kAgentPageSize);
    if (!tag.isEmpty())
        body.set_tag_en(utf8(tag));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getAgentInfo(const QString& agentId, ReplyCallback onSuccess,
                                FailureCallback onFailure)
{
    e_proxy::GetAgentInfoReq body;
    body.set_agent_id(utf8(agentId));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getAgentSkinList(const QString& agentId, ReplyCallback onSuccess,
                                    FailureCallback onFailure)
{
    e_proxy::GetAgentSkinListReq body;
    body.set_agent_id(utf8(agentId));
    body.set_state(common::SKIN_STATE_DEFAULT);
    body.set_type(common::SKIN_TYPE_ALL);
    writeLog(LogInfo, kTag, "getAgentSkinList: agentId=%s state=%d type=%d",
             qUtf8Printable(agentId), 0, 0);
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::setAgentSkin(const QString& agentId, const QString& skinId,
                                ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::SetAgentSkinReq body;
    body.set_agent_id(utf8(agentId));
    body.set_id(utf8(skinId));
    writeLog(LogInfo, kTag, "setAgentSkin: agentId=%s skinId=%s", qUtf8Printable(agentId),
             qUtf8Printable(skinId));
    call(body, onSuccess, onFailure);
}

// Chat

void NyoPbRequest::createChat(const std::string& agentId, ReplyCallback onSuccess,
                              FailureCallback onFailure)
{
    e_proxy::CreateChatReq body;
    body.set_agent_id(agentId);
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getChatHistory(const QString& chatRoomId, qint64 maxTime,
                                  ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::GetChatHistoryReq body;
    body.set_chat_room_id(utf8(chatRoomId));
    body.set_limit_cnt(kChatHistoryPageSize);
    body.set_min_time(0);
    body.set_max_time(maxTime);
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getMsgList(const QString& roomId, const std::vector<qint64>& elementIds,
                              ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::GetMsgListReq body;
    body.set_room_id(utf8(roomId));
    appendAll(body.mutable_element_msg_id(), elementIds);
    writeLog(LogInfo, kTag, "getMsgList: roomId=%s count=%d", qUtf8Printable(roomId),
             int(elementIds.size()));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::messageFeedBack(const QString& chatRoomId, const QString& agentId,
                                   qint64 messageId, qint64 elementId, int rating,
                                   common::FeedbackType type, const QString& text,
                                   ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_proxy::MessageFeedBackReq body;
    body.set_agent_id(utf8(agentId));
    body.mutable_chat_room_info()->set_chat_room_id(utf8(chatRoomId));
    body.set_msg_id(messageId);
    common::MsgElementFeedback& feedback = *body.add_msg_element_feed_back();
    feedback.set_msg_element_id(elementId);
    feedback.set_selected(rating != 0);
    feedback.set_type(type);
    feedback.mutable_feedback()->set_rating(rating);
    feedback.mutable_feedback()->set_feedback_content(utf8(text));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::deleteChatMessages(const QString& chatRoomId, const QString& agentId,
                                      const std::vector<qint64>& elementIds,
                                      ReplyCallback onSuccess, FailureCallback onFailure)
{
    if (elementIds.empty()) {
        writeLog(LogWarning, kTag, "deleteChatMessages: elementMsgIds 为空，跳过");
        return;
    }
    e_proxy::DeleteMessagesReq body;
    body.set_chat_room_id(utf8(chatRoomId));
    body.set_agent_id(utf8(agentId));
    appendAll(body.mutable_element_msg_ids(), elementIds);
    writeLog(LogInfo, kTag, "deleteChatMessages: chatRoomId=%s, agentId=%s, elementMsgCount=%d",
             qUtf8Printable(chatRoomId), qUtf8Printable(agentId), int(elementIds.size()));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::uploadFile(const QByteArray& content, ReplyCallback onSuccess,
                              FailureCallback onFailure)
{
    if (content.isEmpty()) {
        writeLog(LogWarning, kTag,
                 "uploadFile: 文件内容为空，跳过上传（注意：不会回调，调用方需自行兜底状态）");
        return;
    }
    const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    e_proxy::UploadFileReq body;
    common::FileHeader& header = *body.mutable_header();
    header.set_type(common::FILE_TYPE_IMG);
    header.set_name(kUploadName);
    header.set_size(int(content.size()));
    header.set_checksum(md5.toStdString());
    body.set_content(content.constData(), size_t(content.size()));
    body.set_file_scene(common::UPLOAD_FILE_SCENE_ROOM);
    writeLog(LogInfo, kTag, "uploadFile: type=IMG, scene=ROOM, bytes=%d, md5=%s",
             int(content.size()), md5.constData());
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::sentenceRecognition(const QByteArray& pcm, ReplyCallback onSuccess,
                                       FailureCallback onFailure)
{
    if (pcm.isEmpty()) {
        writeLog(LogWarning, kTag, "sentenceRecognition: audioData 为空，跳过");
        return;
    }
    e_proxy::SentenceRecognitionReq body;
    body.set_audio_content(pcm.constData(), size_t(pcm.size()));
    common::AudioParam& parameters = *body.mutable_audio_param();
    parameters.set_format(common::AudioParam::AUDIO_FORMAT_PCM);
    parameters.set_sample_rate(kSpeechSampleRate);
    parameters.set_bit_depth(kSpeechBitDepth);
    parameters.set_channels(1);
    writeLog(LogInfo, kTag, "sentenceRecognition: 发送 %d 字节 PCM 音频 (16kHz/16bit/mono)",
             int(pcm.size()));
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getFendoEncryptData(const QString& data, ReplyCallback onSuccess,
                                       FailureCallback onFailure)
{
    e_proxy::GetFendoEncryptDataReq body;
    body.set_data(utf8(data));
    call(body, onSuccess, onFailure);
}

// Games

void NyoPbRequest::GetGameList(ReplyCallback onSuccess, FailureCallback onFailure)
{
    writeLog(LogInfo, kTag, "GetGameList: sending");
    call(e_proxy::GetGameListReq(), onSuccess, onFailure);
}

void NyoPbRequest::getModelResourceConfig(const e_proxy::GetModelResourceConfigReq& body,
                                          ReplyCallback onSuccess, FailureCallback onFailure)
{
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getDecryInfo(const e_proxy::GetDecryInfoReq& body, ReplyCallback onSuccess,
                                FailureCallback onFailure)
{
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::uploadData(const e_proxy::UploadDataReq& body, ReplyCallback onSuccess,
                              FailureCallback onFailure)
{
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::timingReport(const QString& agentId, const QString& roomId,
                                common::ReportScene scene,
                                const std::vector<common::ReportEvent>& events,
                                ReplyCallback onSuccess, FailureCallback onFailure,
                                const QString& gameId)
{
    e_proxy::TimingReportReq body;
    body.set_agent_id(utf8(agentId));
    body.set_room_id(utf8(roomId));
    body.set_scene(scene);
    for (const common::ReportEvent& event : events)
        *body.add_events() = event;
    if (!gameId.isEmpty()) {
        bool isNumber = false;
        const int game = gameId.toInt(&isNumber, 10);
        if (isNumber)
            body.set_game_id(game);
        else
            writeLog(LogWarning, kTag, "timingReport: gameId 无法转为 int，跳过填充: %s",
                     qUtf8Printable(gameId));
    }
    call(body, onSuccess, onFailure);
}

// Commerce

void NyoPbRequest::getGoods(common::EnquityType enquityType, common::GoodsType goodsType,
                            const SignInfo& signInfo, ReplyCallback onSuccess,
                            FailureCallback onFailure)
{
    e_commerce_proxy::GetGoodsReq body;
    body.set_scene(common::COMMERCIAL_SCENE_PRIVILEGE_CARD);
    body.set_enquity_type(enquityType);
    body.set_goods_type(goodsType);
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getPrivilegeInfos(const SignInfo& signInfo, ReplyCallback onSuccess,
                                     FailureCallback onFailure)
{
    e_commerce_proxy::GetPrivilegeInfosReq body;
    body.set_scene(common::COMMERCIAL_SCENE_PRIVILEGE_CARD);
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::createOrder(const QString& goodsId, const QString& goodsName,
                               common::GoodsType goodsType, int count, common::PayType payType,
                               const SignInfo& signInfo, const std::string& fromId,
                               const std::string& traceId, ReplyCallback onSuccess,
                               FailureCallback onFailure)
{
    e_commerce_proxy::CreateOrderReq body;
    body.set_scene(common::COMMERCIAL_SCENE_PRIVILEGE_CARD);
    common::OrderReq& order = *body.mutable_order_info();
    order.set_goods_id(utf8(goodsId));
    order.set_goods_name(utf8(goodsName));
    order.set_enquity_type(static_cast<common::EnquityType>(0));
    order.set_goods_type(goodsType);
    order.set_num(count);
    order.set_pay_type(payType);
    *body.mutable_sign_info() = signInfo;

    Request request = envelope::forCall(body);
    envelope::setBody(request, body);
    auto& ext = *request.mutable_internal_ext_data();
    if (!fromId.empty())
        ext["from_id"] = fromId;
    if (!traceId.empty())
        ext["trace_id"] = traceId;
    sendQzProxyAuthRequestAsync(std::move(request), std::move(onSuccess), std::move(onFailure));
}

void NyoPbRequest::getChargeRecords(const QString& goodsId, const common::PageReq& page,
                                    const SignInfo& signInfo, ReplyCallback onSuccess,
                                    FailureCallback onFailure)
{
    e_commerce_proxy::GetChargeRecordsReq body;
    body.set_goods_id(utf8(goodsId));
    body.set_start_time(0);
    body.set_end_time(0);
    body.set_flow_type(common::FLOW_TYPE_ALL);
    *body.mutable_page() = page;
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getConsumeRecords(const common::PageReq& page, const SignInfo& signInfo,
                                     ReplyCallback onSuccess, FailureCallback onFailure)
{
    e_commerce_proxy::GetConsumeRecordsReq body;
    *body.mutable_page() = page;
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getConsumeRatios(const std::vector<common::ConsumeScene>& scenes,
                                    const SignInfo& signInfo, ReplyCallback onSuccess,
                                    FailureCallback onFailure)
{
    e_commerce_proxy::GetConsumeRatiosReq body;
    for (const common::ConsumeScene scene : scenes)
        body.add_scenes(scene);
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::getOperatePosData(const std::vector<common::CommercePosID>& positions,
                                     const SignInfo& signInfo, ReplyCallback onSuccess,
                                     FailureCallback onFailure)
{
    e_commerce_proxy::GetOperatePosDataReq body;
    for (const common::CommercePosID position : positions)
        body.add_pos_ids(position);
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::checkConsumeQualify(const SignInfo& signInfo, ReplyCallback onSuccess,
                                       FailureCallback onFailure)
{
    e_commerce_proxy::CheckConsumeQualifyReq body;
    body.set_scenes(common::CONSUME_SCENE_GAME_COMPANY);
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}

void NyoPbRequest::actionReport(common::CommerceActionReportType action, const QString& sessionId,
                                const QString& agentId,
                                const std::map<std::string, std::string>& extra,
                                const SignInfo& signInfo, ReplyCallback onSuccess,
                                FailureCallback onFailure)
{
    e_commerce_proxy::ActionReportReq body;
    body.set_action(action);
    body.set_session_id(utf8(sessionId));
    body.set_agent_id(utf8(agentId));
    for (const auto& [key, value] : extra)
        (*body.mutable_extra_info())[key] = value;
    *body.mutable_sign_info() = signInfo;
    call(body, onSuccess, onFailure);
}
