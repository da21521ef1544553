#pragma once

#include "commerce/CommerceTypes.h"
#include "net/WireFwd.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class NyoPbRequest;
class NyoWebSocketClient;
class QTimer;

namespace lumiaro::buddy {
class BuddyPlayStatus;
}

namespace nexo::qz::common {
class ConsumeQualifyContent;
enum CommerceHeartBeatType : int;
}

namespace nexo::qz::e_commerce_proxy {
class GetChargeRecordsRsp;
class GetConsumeRecordsRsp;
}

/// The client of the commerce service: the wallet, the shop's catalogues, orders, records and the
/// heartbeat on its own socket. Every request is signed. The application makes the one the program
/// uses and hands it down; every call, callback and signal belongs to the GUI thread.
///
/// Failures come as (code, message): the server's `fun_ret` for a refusal, -1 for an empty or
/// unreadable answer or nobody signed in, else the request layer's code.
class CommerceService : public QObject {
    Q_OBJECT

public:
    using Failure = std::function<void(int code, const QString& message)>;
    using PrivilegeSuccess = std::function<void(const commerce::PrivilegeInfos&)>;
    using BannerMap = std::map<int, std::vector<commerce::BannerDataItem>>;

    static constexpr int kEnsureMaxAttempts = 20;
    static constexpr int kEnsureRetryMs = 3000;
    static constexpr int kHeartBeatDefaultSeconds = 10;
    /// The longest period a server may set; a larger one is taken as this.
    static constexpr int kHeartBeatLongestSeconds = 24 * 60 * 60;
    static constexpr int kRecordPageSize = 10;

    /// The heartbeat names the play session of `play`, which outlives the service.
    explicit CommerceService(const lumiaro::buddy::BuddyPlayStatus& play,
                             QObject* parent = nullptr);

    /// The text of the template with its four fields filled, followed by `pairs` as they stand.
    /// The values in `pairs` are never read for fields.
    static QString signText(const QString& secretId, qint64 timestamp, const QString& nonce,
                            const QString& userId, const QString& pairs);
    /// Lower-case hexadecimal MD5 of the text's UTF-8 bytes.
    static QString signatureOf(const QString& text);
    /// 32 characters of the nonce alphabet.
    static QString makeNonce();
    /// The secret id from the service settings.
    static QString secretId();
    /// A fresh signature block for a request whose own pairs are `pairs`.
    static nexo::qz::common::SignInfo makeSignInfo(const QString& pairs);

    // Catalogues

    void fetchMonthlyGoods(std::function<void(const commerce::MonthlyGoodsItem&)> onSuccess,
                           Failure onFailure);
    void fetchTokenGoods(std::function<void(const commerce::TokenGoodsItem&)> onSuccess,
                         Failure onFailure);
    void fetchCoinGoods(std::function<void(const commerce::CoinGoodsItem&)> onSuccess,
                        Failure onFailure);
    /// No scenes asks for every rule.
    void fetchConsumeRatios(
        const std::vector<nexo::qz::common::ConsumeScene>& scenes,
        std::function<void(const std::vector<commerce::ConsumeRatiosInfos>&)> onSuccess,
        Failure onFailure);
    void fetchOperatePosData(const std::vector<nexo::qz::common::CommercePosID>& posIds,
                             std::function<void(const BannerMap&)> onSuccess, Failure onFailure);

    // The signed-in user's last catalogues; true when the cache holds something to show.

    static bool loadMembershipGoodsCache(commerce::MonthlyGoodsItem& out);
    static bool loadEnergyExchangeGoodsCache(commerce::TokenGoodsItem& out);
    static bool loadCoinPurchaseCache(commerce::CoinGoodsItem& out);
    static bool loadEnergyExchangeRatiosCache(std::vector<commerce::ConsumeRatiosInfos>& out);
    static bool
    loadMembershipBannerCache(const std::vector<nexo::qz::common::CommercePosID>& posIds,
                              BannerMap& out);

    // Membership and balances

    /// One fetch; a later fetch makes the answer of an earlier one stale, and it is dropped.
    void fetchPrivilegeInfos(PrivilegeSuccess onSuccess, Failure onFailure);
    /// Retries until a fetch succeeds, up to 20 attempts; every queued callback runs once.
    void ensureFetchPrivilegeInfos(PrivilegeSuccess onSuccess, Failure onFailure);
    /// Forgets the state and the queued callbacks, at logout.
    void clearPrivilegeInfos();
    bool hasPrivilegeInfos() const { return m_privilegeInfosLoaded; }
    const commerce::PrivilegeInfos& privilegeInfos() const { return m_cachedPrivilegeInfos; }

    /// Whether the user may spend energy on a play session.
    void checkConsumeQualify(
        std::function<void(bool qualified, const nexo::qz::common::ConsumeQualifyContent& tip)>
            onResult,
        Failure onFailure);
    /// Tells the server of a call or play session starting or ending. Only a transport failure
    /// is reported back.
    void reportAction(nexo::qz::common::CommerceActionReportType action, const QString& sessionId,
                      const QString& agentId, const std::map<QString, QString>& extra,
                      Failure onFailure);

    // Orders

    void createOrder(const QString& goodsId, int num, nexo::qz::common::GoodsType goodsType,
                     nexo::qz::common::PayType payType, const std::string& fromId,
                     const std::string& traceId, std::function<void()> onSuccess,
                     Failure onFailure);
    void createOrder(const QString& goodsId, int num, const std::string& fromId,
                     const std::string& traceId, std::function<void()> onSuccess,
                     Failure onFailure);

    /// Starts paying a cash order with the pay page's parameters.
    using CashPayStarter =
        std::function<void(QObject* context, const std::map<std::string, std::string>& params,
                           std::function<void()> onSuccess, Failure onFailure)>;
    /// The web payment is installed by whoever owns the pay page. Without one, a cash order fails
    /// with -1.
    void setCashPayStarter(CashPayStarter starter) { m_cashPayStarter = std::move(starter); }

    /// Gives the analytics session of a page by its `PageId`; set by whoever owns the pages.
    void setPageSessionSource(std::function<std::string(int pageId)> source)
    {
        m_pageSessionSource = std::move(source);
    }
    /// The analytics session of a page by its `PageId`; empty without a source or a session.
    std::string pageSession(int pageId) const;
    /// True when the signed-in user is a minor, who may not pay; the views tell the user.
    static bool paymentClosedToMinor();
    /// "userid:<id>;tts:<seconds>".
    static std::string buildOrderAttach();
    /// The analytics parameters that every commerce event carries.
    std::map<std::string, std::string> buildCommerceReportParams(int scene, int fromId,
                                                                 const std::string& traceId) const;

    // Records

    void fetchChargeRecords(
        const QString& goodsId, qint64 cursorId,
        std::function<void(const nexo::qz::e_commerce_proxy::GetChargeRecordsRsp&)> onSuccess,
        Failure onFailure);
    void fetchConsumeRecords(
        qint64 cursorId,
        std::function<void(const nexo::qz::e_commerce_proxy::GetConsumeRecordsRsp&)> onSuccess,
        Failure onFailure);

    // Heartbeat

    void startHeartBeat();
    void stopHeartBeat();
    /// The period in force, in milliseconds; 0 before the first start.
    int heartBeatIntervalMs() const;

    /// The running voice call's session id, written by the call; empty outside one.
    QString voiceSessionId;

    static const QString energyExhaustedText;

signals:
    void privilegeInfosUpdated(commerce::PrivilegeInfos info);

private slots:
    void onHeartBeatTimerTimeout();
    void onCommerceWsBinaryReceived(const QByteArray& msg);

private:
    void tryFetchPrivilegeInfosForEnsure();
    void onEnsureSucceeded(const commerce::PrivilegeInfos& infos);
    void onEnsureFailed(int code, const QString& message);
    void sendHeartBeat(nexo::qz::common::CommerceHeartBeatType type);
    void sendDisconnect();
    void applyHeartBeatInterval(int seconds);
    void startCashPay(const std::map<std::string, std::string>& params,
                      std::function<void()> onSuccess, Failure onFailure);

    const lumiaro::buddy::BuddyPlayStatus& m_play;
    NyoPbRequest* m_pbRequest;
    commerce::PrivilegeInfos m_cachedPrivilegeInfos;
    bool m_privilegeInfosLoaded = false;
    QTimer* m_ensureRetryTimer = nullptr;
    bool m_ensureRunning = false;
    bool m_ensureInFlight = false;
    int m_ensureAttempts = 0;
    std::vector<PrivilegeSuccess> m_ensureSuccessCallbacks;
    std::vector<Failure> m_ensureFailureCallbacks;
    std::uint64_t m_privilegeEpoch = 0;
    NyoWebSocketClient* m_commerceWs = nullptr;
    QTimer* m_heartBeatTimer = nullptr;
    CashPayStarter m_cashPayStarter;
    std::function<std::string(int)> m_pageSessionSource;
};
