#pragma once

#include "net/ReplyCallbacks.h"
#include "net/WireFwd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <string>
#include <vector>

class NetworkClient;

/// Calls the server, with one method to a function.
///
/// Make it a child of whoever the callbacks belong to: they run on its thread, and never after it
/// is destroyed. Unless its line says otherwise, a method is `sendQzProxyAuthRequestAsync` with
/// the function's request; the response is in the reply's `buffer`.
class NyoPbRequest : public QObject {
    Q_OBJECT

public:
    using Request = nexo::qz::e_connect_server::Request;
    using SignInfo = nexo::qz::common::SignInfo;

    explicit NyoPbRequest(QObject* parent = nullptr);

    /// Sends for the signed-in user, renewing an expired token first. Fails at once when nobody is
    /// signed in.
    void sendQzProxyAuthRequestAsync(Request request, ReplyCallback onSuccess,
                                     FailureCallback onFailure);
    /// Sends with the credential as it is. An answer that refuses the credential starts a renewal
    /// or a logout, and still reaches `onSuccess`.
    void fillAuthAndSendQzProxyRequest(Request request, ReplyCallback onSuccess,
                                       FailureCallback onFailure);

    // Signing in. These work before the session is established.

    /// The first step, by a messenger's code or by a phone's. `authType` is an `AuthType`.
    void auth(int authType, const QString& code, const QString& phoneNumber,
              ReplyCallback onSuccess, FailureCallback onFailure);
    /// Signed with the first step's tokens, the access token renewed first when it has run out.
    void authWithInvitationCode(const QString& code, ReplyCallback onSuccess,
                                FailureCallback onFailure);
    void login(ReplyCallback onSuccess, FailureCallback onFailure);
    /// For `UserAuth` alone.
    void refreshToken(ReplyCallback onSuccess, FailureCallback onFailure);

    // Profile and settings

    void updUserInfo(const nexo::qz::common::UserInfo& userInfo, ReplyCallback onSuccess,
                     FailureCallback onFailure);
    void getUserSettingInfo(ReplyCallback onSuccess, FailureCallback onFailure);
    void setUserSettingInfo(const nexo::qz::common::UserSettingInfo& settingInfo,
                            const std::vector<int>& fieldIds, ReplyCallback onSuccess,
                            FailureCallback onFailure);
    void getPreferences(ReplyCallback onSuccess, FailureCallback onFailure);
    void setPreferences(const std::vector<nexo::qz::common::Preferences>& preferences,
                        ReplyCallback onSuccess, FailureCallback onFailure);
    void getLinkAccessCode(ReplyCallback onSuccess, FailureCallback onFailure);

    // Mailbox

    /// No positions asks for all of them.
    void getRedDotInfo(const std::vector<nexo::qz::common::RedDotPos>& positions,
                       ReplyCallback onSuccess, FailureCallback onFailure);
    void readRedDot(nexo::qz::common::RedDotPos position, ReplyCallback onSuccess,
                    FailureCallback onFailure);
    void getSiteMsgList(ReplyCallback onSuccess, FailureCallback onFailure);
    void getSiteMsgDetail(const std::vector<qint64>& messageIds, ReplyCallback onSuccess,
                          FailureCallback onFailure);
    /// Marks the messages as read.
    void updateSiteMsgStatus(const std::vector<qint64>& messageIds, ReplyCallback onSuccess,
                             FailureCallback onFailure);
    void handleSiteMsgJump(qint64 messageId, ReplyCallback onSuccess, FailureCallback onFailure);

    // Characters

    void getAgentList(const QString& tag, ReplyCallback onSuccess, FailureCallback onFailure);
    void getAgentInfo(const QString& agentId, ReplyCallback onSuccess, FailureCallback onFailure);
    void getAgentSkinList(const QString& agentId, ReplyCallback onSuccess,
                          FailureCallback onFailure);
    void setAgentSkin(const QString& agentId, const QString& skinId, ReplyCallback onSuccess,
                      FailureCallback onFailure);

    // Chat

    void createChat(const std::string& agentId, ReplyCallback onSuccess, FailureCallback onFailure);
    /// A `maxTime` of 0 asks for the newest page.
    void getChatHistory(const QString& chatRoomId, qint64 maxTime, ReplyCallback onSuccess,
                        FailureCallback onFailure);
    void getMsgList(const QString& roomId, const std::vector<qint64>& elementIds,
                    ReplyCallback onSuccess, FailureCallback onFailure);
    void messageFeedBack(const QString& chatRoomId, const QString& agentId, qint64 messageId,
                         qint64 elementId, int rating, nexo::qz::common::FeedbackType type,
                         const QString& text, ReplyCallback onSuccess, FailureCallback onFailure);
    /// With no ids, nothing is sent and neither callback runs.
    void deleteChatMessages(const QString& chatRoomId, const QString& agentId,
                            const std::vector<qint64>& elementIds, ReplyCallback onSuccess,
                            FailureCallback onFailure);
    /// Uploads an image. With no bytes, nothing is sent and neither callback runs.
    void uploadFile(const QByteArray& content, ReplyCallback onSuccess, FailureCallback onFailure);
    /// Takes 16 kHz, 16-bit mono PCM. With no bytes, nothing is sent and neither callback runs.
    void sentenceRecognition(const QByteArray& pcm, ReplyCallback onSuccess,
                             FailureCallback onFailure);
    void getFendoEncryptData(const QString& data, ReplyCallback onSuccess,
                             FailureCallback onFailure);

    // Games

    void GetGameList(ReplyCallback onSuccess, FailureCallback onFailure);
    void getModelResourceConfig(const nexo::qz::e_proxy::GetModelResourceConfigReq& body,
                                ReplyCallback onSuccess, FailureCallback onFailure);
    void getDecryInfo(const nexo::qz::e_proxy::GetDecryInfoReq& body, ReplyCallback onSuccess,
                      FailureCallback onFailure);
    void uploadData(const nexo::qz::e_proxy::UploadDataReq& body, ReplyCallback onSuccess,
                    FailureCallback onFailure);
    /// A `gameId` that is empty or not a decimal number is left out.
    void timingReport(const QString& agentId, const QString& roomId,
                      nexo::qz::common::ReportScene scene,
                      const std::vector<nexo::qz::common::ReportEvent>& events,
                      ReplyCallback onSuccess, FailureCallback onFailure,
                      const QString& gameId = {});

    // Commerce

    void getGoods(nexo::qz::common::EnquityType enquityType, nexo::qz::common::GoodsType goodsType,
                  const SignInfo& signInfo, ReplyCallback onSuccess, FailureCallback onFailure);
    void getPrivilegeInfos(const SignInfo& signInfo, ReplyCallback onSuccess,
                           FailureCallback onFailure);
    void createOrder(const QString& goodsId, const QString& goodsName,
                     nexo::qz::common::GoodsType goodsType, int count,
                     nexo::qz::common::PayType payType, const SignInfo& signInfo,
                     const std::string& fromId, const std::string& traceId, ReplyCallback onSuccess,
                     FailureCallback onFailure);
    void getChargeRecords(const QString& goodsId, const nexo::qz::common::PageReq& page,
                          const SignInfo& signInfo, ReplyCallback onSuccess,
                          FailureCallback onFailure);
    void getConsumeRecords(const nexo::qz::common::PageReq& page, const SignInfo& signInfo,
                           ReplyCallback onSuccess, FailureCallback onFailure);
    void getConsumeRatios(const std::vector<nexo::qz::common::ConsumeScene>& scenes,
                          const SignInfo& signInfo, ReplyCallback onSuccess,
                          FailureCallback onFailure);
    void getOperatePosData(const std::vector<nexo::qz::common::CommercePosID>& positions,
                           const SignInfo& signInfo, ReplyCallback onSuccess,
                           FailureCallback onFailure);
    /// Asks whether the user has the energy for a play session.
    void checkConsumeQualify(const SignInfo& signInfo, ReplyCallback onSuccess,
                             FailureCallback onFailure);
    void actionReport(nexo::qz::common::CommerceActionReportType action, const QString& sessionId,
                      const QString& agentId, const std::map<std::string, std::string>& extra,
                      const SignInfo& signInfo, ReplyCallback onSuccess, FailureCallback onFailure);

private:
    /// Moves the callbacks out of the calling method's own arguments.
    void call(const google::protobuf::Message& body, ReplyCallback& onSuccess,
              FailureCallback& onFailure);

    /// What a caller of `sendRenewingFirst` logs: each line is that caller's own; a null one is
    /// left out.
    struct RenewalLines {
        const char* expired;
        const char* failed;
        const char* renewed;
    };
    /// Sends with the credential, renewing the access token first when it has run out; a failed
    /// renewal fails the call with "刷新token失败".
    void sendRenewingFirst(Request request, ReplyCallback onSuccess, FailureCallback onFailure,
                           const RenewalLines& lines);

    NetworkClient* m_client;
};
