#include "commerce/CommerceService.h"

#include "commerce/CommerceReply.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "net/NyoPbRequest.h"
#include "net/UserSession.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_common.pb.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/services/ServiceSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator64>
#include <QTimer>

#include <memory>

using namespace nexo::qz;

namespace {

const QString kSignTemplate =
    QStringLiteral("secret_id=%SECRET_ID%&timestamp=%TIMESTAMP%&nonce=%NONCE%&user_id=%USER_ID%");
constexpr char kNonceAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
constexpr int kNonceLength = 32;
constexpr char kSecretSetting[] = "commerce/secret_id";

QString localDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy.MM.dd"));
}

}

namespace commerce::detail {

const char kTag[] = "Commerce";

QString pairs(std::initializer_list<std::pair<const char*, QString>> list)
{
    QString text;
    for (const auto& [key, value] : list)
        text += QLatin1String(key) + value;
    return text;
}

}

using commerce::detail::kTag;
using commerce::detail::pairs;

const QString CommerceService::energyExhaustedText = QStringLiteral("能量不足，角色将无法与你互动");

CommerceService::CommerceService(const lumiaro::buddy::BuddyPlayStatus& play, QObject* parent)
    : QObject(parent)
    , m_play(play)
    , m_pbRequest(new NyoPbRequest(this))
{
    qRegisterMetaType<commerce::PrivilegeInfos>("commerce::PrivilegeInfos");
}

// Signing

QString CommerceService::signText(const QString& secretId, qint64 timestamp, const QString& nonce,
                                  const QString& userId, const QString& pairs)
{
    // The fields are filled in the template alone, so that a value that looks like a field or a
    // marker reaches the text unchanged.
    QString text = kSignTemplate;
    text.replace(QLatin1String("%SECRET_ID%"), secretId);
    text.replace(QLatin1String("%TIMESTAMP%"), QString::number(timestamp));
    text.replace(QLatin1String("%NONCE%"), nonce);
    text.replace(QLatin1String("%USER_ID%"), userId);
    return text + pairs;
}

QString CommerceService::signatureOf(const QString& text)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex())
        .toLower();
}

QString CommerceService::makeNonce()
{
    QString nonce;
    nonce.reserve(kNonceLength);
    for (int i = 0; i < kNonceLength; ++i)
        nonce += QLatin1Char(
            kNonceAlphabet[static_cast<quint32>(QRandomGenerator64::global()->generate()) >> 26]);
    return nonce;
}

QString CommerceService::secretId()
{
    return QString::fromStdString(lumiaro::ServiceSettings::current()->text(kSecretSetting));
}

common::SignInfo CommerceService::makeSignInfo(const QString& pairs)
{
    const QString nonce = makeNonce();
    const qint64 timestamp = QDateTime::currentSecsSinceEpoch();
    const QString secret = secretId();
    const QString text =
        signText(secret, timestamp, nonce, UserSession::instance().userId(), pairs);
    common::SignInfo info;
    info.set_secret_id(secret.toStdString());
    info.set_nonce(nonce.toStdString());
    info.set_timestamp(timestamp);
    info.set_signature(signatureOf(text).toStdString());
    return info;
}

// Membership and balances

namespace {

commerce::PrivilegeInfos
buildPrivilegeInfos(commerce::PrivilegeInfos infos,
                    const google::protobuf::RepeatedPtrField<common::PrivilegeCardDetail>& cards,
                    const google::protobuf::RepeatedPtrField<common::AssetDetail>& assets)
{
    if (!cards.empty() && cards[0].has_base()) {
        const auto& card = cards[0];
        const auto& base = card.base();
        infos.openStatus = base.status();
        infos.isVip = base.enquity_type() == common::ENQUITY_TYPE_BASE
                      && base.status() == common::OPEN_STATUS_OPEN;
        infos.vipExpireTime = base.end_time();
        if (card.has_view() && !card.view().expire_display().empty())
            infos.vipExpireTimeText = QString::fromStdString(card.view().expire_display());
        else
            infos.vipExpireTimeText = base.end_time() < 1 ? QString() : localDate(base.end_time());
    }
    for (const auto& asset : assets) {
        if (!asset.has_base())
            continue;
        const auto& base = asset.base();
        if (base.goods_type() == common::GOODS_TYPE_ASSET_TOKEN) {
            infos.tokenBalance = base.balance();
            infos.tokenBatches.clear();
            for (const auto& batch : base.batches())
                infos.tokenBatches.push_back({batch.balance(), batch.expire_time()});
            infos.tokenDesc =
                asset.has_view() ? QString::fromStdString(asset.view().desc()) : QString();
        } else if (base.goods_type() == common::GOODS_TYPE_ASSET_COIN) {
            infos.coinBalance = base.balance();
            infos.coinItems.clear();
            infos.coinDesc.clear();
            if (asset.has_view()) {
                for (const auto& item : asset.view().items())
                    infos.coinItems.push_back({QString::fromStdString(item.title()),
                                               QString::fromStdString(item.content()),
                                               QString::fromStdString(item.color())});
                infos.coinDesc = QString::fromStdString(asset.view().desc());
            }
        }
    }
    return infos;
}

}

void CommerceService::fetchPrivilegeInfos(PrivilegeSuccess onSuccess, Failure onFailure)
{
    const std::uint64_t epoch = ++m_privilegeEpoch;
    m_pbRequest->getPrivilegeInfos(
        makeSignInfo(pairs({{"&scene=", "1"}})),
        [this, epoch, onSuccess, onFailure](const e_connect_server::Reply& reply) {
            if (epoch != m_privilegeEpoch) {
                writeLog(LogInfo, kTag,
                         "fetchPrivilegeInfos: drop stale reply, request_epoch=%llu "
                         "current_epoch=%llu",
                         static_cast<unsigned long long>(epoch),
                         static_cast<unsigned long long>(m_privilegeEpoch));
                return;
            }
            const auto failed = [this, onFailure](int code, const QString& message) {
                callIfSet(onFailure, code, message);
                // A fetch of the retrying loop that this one superseded ends with this one.
                if (m_ensureInFlight)
                    onEnsureFailed(code, message);
            };
            commerce::detail::handleRpcReply<e_commerce_proxy::GetPrivilegeInfosRsp>(
                reply, "fetchPrivilegeInfos",
                [this, onSuccess](const e_commerce_proxy::GetPrivilegeInfosRsp& rsp) {
                    const commerce::PrivilegeInfos infos =
                        buildPrivilegeInfos(m_cachedPrivilegeInfos, rsp.cards(), rsp.assets());
                    writeLog(LogInfo, kTag,
                             "fetchPrivilegeInfos: result isVip=%d vipExpireTime=%lld "
                             "vipExpireTimeText=%s openStatus=%d tokenBalance=%lld "
                             "tokenBatches=%zu tokenDesc=%s coinBalance=%lld coinItems=%zu "
                             "coinDesc=%s",
                             infos.isVip, static_cast<long long>(infos.vipExpireTime),
                             qUtf8Printable(infos.vipExpireTimeText), infos.openStatus,
                             static_cast<long long>(infos.tokenBalance), infos.tokenBatches.size(),
                             qUtf8Printable(infos.tokenDesc),
                             static_cast<long long>(infos.coinBalance), infos.coinItems.size(),
                             qUtf8Printable(infos.coinDesc));
                    m_cachedPrivilegeInfos = infos;
                    m_privilegeInfosLoaded = true;
                    emit privilegeInfosUpdated(m_cachedPrivilegeInfos);
                    callIfSet(onSuccess, infos);
                    if (m_ensureInFlight)
                        onEnsureSucceeded(infos);
                },
                failed);
        },
        [this, epoch, onFailure](int code, const QString& message) {
            if (epoch != m_privilegeEpoch) {
                writeLog(LogInfo, kTag,
                         "fetchPrivilegeInfos: drop stale error, request_epoch=%llu "
                         "current_epoch=%llu",
                         static_cast<unsigned long long>(epoch),
                         static_cast<unsigned long long>(m_privilegeEpoch));
                return;
            }
            writeLog(LogWarning, kTag, "fetchPrivilegeInfos network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
            if (m_ensureInFlight)
                onEnsureFailed(code, message);
        });
}

void CommerceService::ensureFetchPrivilegeInfos(PrivilegeSuccess onSuccess, Failure onFailure)
{
    if (onSuccess)
        m_ensureSuccessCallbacks.push_back(std::move(onSuccess));
    if (onFailure)
        m_ensureFailureCallbacks.push_back(std::move(onFailure));
    if (!m_ensureRunning) {
        m_ensureRunning = true;
        m_ensureAttempts = 0;
    }
    if (!m_ensureInFlight)
        tryFetchPrivilegeInfosForEnsure();
}

void CommerceService::tryFetchPrivilegeInfosForEnsure()
{
    if (!m_ensureRunning || m_ensureInFlight)
        return;
    if (!m_ensureRetryTimer) {
        m_ensureRetryTimer = new QTimer(this);
        m_ensureRetryTimer->setSingleShot(true);
        connect(m_ensureRetryTimer, &QTimer::timeout, this,
                &CommerceService::tryFetchPrivilegeInfosForEnsure);
    }
    m_ensureInFlight = true;
    // The loop's own steps run from the fetch itself, for this attempt and for any fetch that
    // supersedes it.
    fetchPrivilegeInfos({}, {});
}

void CommerceService::onEnsureSucceeded(const commerce::PrivilegeInfos& infos)
{
    m_ensureInFlight = false;
    std::vector<PrivilegeSuccess> callbacks;
    callbacks.swap(m_ensureSuccessCallbacks);
    m_ensureFailureCallbacks.clear();
    m_ensureRunning = false;
    m_ensureAttempts = 0;
    if (m_ensureRetryTimer)
        m_ensureRetryTimer->stop();
    writeLog(LogInfo, kTag, "ensureFetchPrivilegeInfos: 成功, callbacks=%zu", callbacks.size());
    for (const auto& callback : callbacks)
        callback(infos);
}

void CommerceService::onEnsureFailed(int code, const QString& message)
{
    m_ensureInFlight = false;
    ++m_ensureAttempts;
    writeLog(LogWarning, kTag, "ensureFetchPrivilegeInfos: attempt %d failed, code=%d msg=%s",
             m_ensureAttempts, code, qUtf8Printable(message));
    if (!m_ensureRunning)
        return;
    if (m_ensureAttempts < kEnsureMaxAttempts) {
        if (m_ensureAttempts == 1)
            tryFetchPrivilegeInfosForEnsure();
        else
            m_ensureRetryTimer->start(kEnsureRetryMs);
        return;
    }
    writeLog(LogWarning, kTag, "ensureFetchPrivilegeInfos: 达到最大重试次数%d, 停止重试",
             kEnsureMaxAttempts);
    std::vector<Failure> callbacks;
    callbacks.swap(m_ensureFailureCallbacks);
    m_ensureSuccessCallbacks.clear();
    m_ensureRunning = false;
    m_ensureInFlight = false;
    m_ensureAttempts = 0;
    m_ensureRetryTimer->stop();
    for (const auto& callback : callbacks)
        callback(code, message);
}

void CommerceService::clearPrivilegeInfos()
{
    m_ensureRunning = false;
    m_ensureInFlight = false;
    m_ensureAttempts = 0;
    if (m_ensureRetryTimer)
        m_ensureRetryTimer->stop();
    // What the user who left was waiting for is not answered with the next user's state.
    m_ensureSuccessCallbacks.clear();
    m_ensureFailureCallbacks.clear();
    ++m_privilegeEpoch;
    m_cachedPrivilegeInfos = {};
    m_privilegeInfosLoaded = false;
    writeLog(LogInfo, kTag, "clearPrivilegeInfos: 已清除权益信息缓存 (epoch=%llu)",
             static_cast<unsigned long long>(m_privilegeEpoch));
}

void CommerceService::checkConsumeQualify(
    std::function<void(bool, const common::ConsumeQualifyContent&)> onResult, Failure onFailure)
{
    m_pbRequest->checkConsumeQualify(
        makeSignInfo(pairs({{"&scene=", "3"}})),
        [onResult, onFailure](const e_connect_server::Reply& reply) {
            commerce::detail::handleRpcReply<e_commerce_proxy::CheckConsumeQualifyRsp>(
                reply, "checkConsumeQualify",
                [onResult](const e_commerce_proxy::CheckConsumeQualifyRsp& rsp) {
                    writeLog(LogInfo, kTag, "checkConsumeQualify: qualified=%d",
                             rsp.tip().qualified());
                    callIfSet(onResult, rsp.tip().qualified(), rsp.tip());
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag,
                     "checkConsumeQualify network error (timeout_pass): code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

void CommerceService::reportAction(common::CommerceActionReportType action,
                                   const QString& sessionId, const QString& agentId,
                                   const std::map<QString, QString>& extra, Failure onFailure)
{
    std::map<std::string, std::string> extraUtf8;
    for (const auto& [key, value] : extra)
        extraUtf8[key.toStdString()] = value.toStdString();
    const int number = action;
    m_pbRequest->actionReport(
        action, sessionId, agentId, extraUtf8,
        makeSignInfo(pairs({{"&action=", QString::number(number)},
                            {"&session_id=", sessionId},
                            {"&agent_id=", agentId}})),
        [number](const e_connect_server::Reply& reply) {
            if (reply.fun_ret() == 0)
                writeLog(LogInfo, kTag, "reportAction: ok action=%d", number);
            else
                writeLog(LogWarning, kTag, "reportAction: 业务错误 action=%d fun_ret=%d", number,
                         reply.fun_ret());
        },
        [number, onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "reportAction: 网络错误 action=%d code=%d msg=%s", number,
                     code, qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

// Orders

void CommerceService::createOrder(const QString& goodsId, int num, common::GoodsType goodsType,
                                  common::PayType payType, const std::string& fromId,
                                  const std::string& traceId, std::function<void()> onSuccess,
                                  Failure onFailure)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    writeLog(LogInfo, kTag, "[PayTiming] createOrder 发起下单 RPC goodsId=%s num=%d",
             qUtf8Printable(goodsId), num);
    const QString buyer = UserSession::instance().userId();
    m_pbRequest->createOrder(
        goodsId, {}, goodsType, num, payType,
        makeSignInfo(pairs({{"&scene=", "1"}, {"&goods_id=", goodsId}})), fromId, traceId,
        [this, timer, buyer, onSuccess, onFailure](const e_connect_server::Reply& reply) {
            writeLog(LogInfo, kTag, "[PayTiming] createOrder RPC 返回, 耗时=%lld ms",
                     static_cast<long long>(timer->elapsed()));
            commerce::detail::handleRpcReply<e_commerce_proxy::CreateOrderRsp>(
                reply, "createOrder",
                [this, buyer, onSuccess, onFailure](const e_commerce_proxy::CreateOrderRsp& rsp) {
                    if (rsp.pay_type() != common::PAY_TYPE_CASH) {
                        writeLog(LogInfo, kTag, "createOrder: 下单成功 (免支付直接完成)");
                        callIfSet(onSuccess);
                        return;
                    }
                    // The cashier of a user who has signed out would open for whoever is here now.
                    if (UserSession::instance().userId() != buyer) {
                        writeLog(LogWarning, kTag, "createOrder: 下单用户已登出, 不拉起现金支付");
                        callIfSet(onFailure, -1, QStringLiteral("用户已登出"));
                        return;
                    }
                    writeLog(LogInfo, kTag, "createOrder: 下单成功, 拉起 Kasso 现金支付");
                    // The parameters carry the payment's credentials: they are never logged.
                    std::map<std::string, std::string> params(rsp.data().params().begin(),
                                                              rsp.data().params().end());
                    startCashPay(params, onSuccess, onFailure);
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "createOrder network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

void CommerceService::createOrder(const QString& goodsId, int num, const std::string& fromId,
                                  const std::string& traceId, std::function<void()> onSuccess,
                                  Failure onFailure)
{
    createOrder(goodsId, num, common::GOODS_TYPE_UNKNOWN, common::PAY_TYPE_UNKNOWN, fromId, traceId,
                std::move(onSuccess), std::move(onFailure));
}

void CommerceService::startCashPay(const std::map<std::string, std::string>& params,
                                   std::function<void()> onSuccess, Failure onFailure)
{
    if (!m_cashPayStarter) {
        writeLog(LogWarning, kTag, "startKassoPay: 支付页面不可用");
        callIfSet(onFailure, -1, QStringLiteral("支付页面不可用"));
        return;
    }
    m_cashPayStarter(this, params, std::move(onSuccess), std::move(onFailure));
}

std::string CommerceService::pageSession(int pageId) const
{
    return m_pageSessionSource ? m_pageSessionSource(pageId) : std::string();
}

bool CommerceService::paymentClosedToMinor()
{
    return UserSession::instance().userInfo().is_teenager();
}

std::string CommerceService::buildOrderAttach()
{
    return "userid:" + UserSession::instance().userId().toStdString()
           + ";tts:" + std::to_string(QDateTime::currentSecsSinceEpoch());
}

std::map<std::string, std::string>
CommerceService::buildCommerceReportParams(int scene, int fromId, const std::string& traceId) const
{
    std::map<std::string, std::string> params;
    params["scene_id"] = std::to_string(scene);
    params["from_id"] = std::to_string(fromId);
    if (!traceId.empty())
        params["trace_id"] = traceId;
    // By scene: character choice, chat page, character details, home, membership, wardrobe.
    static const PageId pages[] = {PageId::BotChoosePage,     PageId::BotChatPage,
                                   PageId::BotInfoDetailPage, PageId::HomePage,
                                   PageId::SubscriptionPage,  PageId::WardrobePage};
    if (scene >= 1 && scene <= 6 && m_pageSessionSource) {
        const std::string session = m_pageSessionSource(static_cast<int>(pages[scene - 1]));
        if (!session.empty())
            params["page_session"] = session;
    }
    if (!hasPrivilegeInfos()) {
        params["user_status"] = "0";
        return params;
    }
    const commerce::PrivilegeInfos& infos = privilegeInfos();
    int status = 0;
    switch (infos.openStatus) {
    case common::OPEN_STATUS_OPEN:
        status = 1;
        break;
    case common::OPEN_STATUS_NONE:
        status = 2;
        break;
    case common::OPEN_STATUS_EXPIRE:
        status = 3;
        break;
    default:
        break;
    }
    params["user_status"] = std::to_string(status);
    if (status == 1 || status == 3)
        params["user_expire_date"] = std::to_string(infos.vipExpireTime);
    return params;
}

// Records

void CommerceService::fetchChargeRecords(
    const QString& goodsId, qint64 cursorId,
    std::function<void(const e_commerce_proxy::GetChargeRecordsRsp&)> onSuccess, Failure onFailure)
{
    common::PageReq page;
    page.set_size(kRecordPageSize);
    page.set_cursor_id(cursorId);
    m_pbRequest->getChargeRecords(
        goodsId, page,
        makeSignInfo(pairs({{"&goods_id=", goodsId},
                            {"&flow_type=", "0"},
                            {"&page_id=", "0"},
                            {"&cursor_id=", QString::number(cursorId)}})),
        [onSuccess, onFailure](const e_connect_server::Reply& reply) {
            commerce::detail::handleRpcReply<e_commerce_proxy::GetChargeRecordsRsp>(
                reply, "fetchChargeRecords",
                [onSuccess](const e_commerce_proxy::GetChargeRecordsRsp& rsp) {
                    writeLog(LogInfo, kTag, "fetchChargeRecords: 成功, records=%d",
                             rsp.records_size());
                    callIfSet(onSuccess, rsp);
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "fetchChargeRecords network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

void CommerceService::fetchConsumeRecords(
    qint64 cursorId, std::function<void(const e_commerce_proxy::GetConsumeRecordsRsp&)> onSuccess,
    Failure onFailure)
{
    common::PageReq page;
    page.set_size(kRecordPageSize);
    page.set_cursor_id(cursorId);
    m_pbRequest->getConsumeRecords(
        page,
        makeSignInfo(pairs({{"&goods_type=", "0"},
                            {"&scene=", "0"},
                            {"&page_id=", "0"},
                            {"&cursor_id=", QString::number(cursorId)}})),
        [onSuccess, onFailure](const e_connect_server::Reply& reply) {
            commerce::detail::handleRpcReply<e_commerce_proxy::GetConsumeRecordsRsp>(
                reply, "fetchConsumeRecords",
                [onSuccess](const e_commerce_proxy::GetConsumeRecordsRsp& rsp) {
                    writeLog(LogInfo, kTag, "fetchConsumeRecords: 成功, records=%d",
                             rsp.records_size());
                    callIfSet(onSuccess, rsp);
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "fetchConsumeRecords network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}
