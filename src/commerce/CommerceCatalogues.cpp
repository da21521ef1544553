/*
 * Fetches the shop's catalogues (monthly, token and coin goods, consume ratios, banners), turns
 * the protobuf replies into plain structs and caches the replies per user. Each fetch notes the
 * current user, sends a signed request, builds the structs from the answer, caches the raw reply
 * if it held something usable, and then calls back. The load methods parse the cached bytes and
 * run them through the same builders, so a cached and a fresh answer are filtered alike. No fetch
 * reads the cache; combining the two is up to the caller.
 */
#include "commerce/CommerceReply.h"
#include "commerce/CommerceService.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "net/NyoPbRequest.h"
#include "proto/commerce_proxy.pb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using namespace nexo::qz;
using commerce::detail::kTag;
using commerce::detail::pairs;

namespace {

// Base names only: writeCache and readCache pass them through UserConfig::scopedKey before
// touching the store. A fetch and its load method must use the same constant, and two reply types
// must not share one, or the bytes would be parsed as the wrong message.
const QString kMembershipGoodsCache = QStringLiteral("Commerce/MembershipGoodsCache");
const QString kEnergyGoodsCache = QStringLiteral("Commerce/EnergyExchangeGoodsCache");
const QString kCoinGoodsCache = QStringLiteral("Commerce/CoinPurchaseCache");
const QString kRatiosCache = QStringLiteral("Commerce/EnergyExchangeRatiosCache");
const QString kBannerCache = QStringLiteral("Commerce/MembershipBannerCache");

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// Returns empty bytes on failure. writeCache stores them all the same, replacing the earlier
// entry, and deserializePb later takes them for a miss.
QByteArray serializePb(const google::protobuf::Message& message)
{
    std::string bytes;
    if (!message.SerializeToString(&bytes)) {
        writeLog(LogWarning, kTag, "serializePb: 序列化失败 (%s)", message.GetTypeName().c_str());
        return {};
    }
    return QByteArray::fromStdString(bytes);
}

bool deserializePb(const QByteArray& bytes, google::protobuf::Message& message)
{
    // Zero bytes would parse as a message with no field set, so without this check a missing entry
    // would count as a hit.
    if (bytes.isEmpty())
        return false;
    // A failed parse can leave `message` partly filled. The load methods return on false before
    // they look at it.
    if (!message.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        writeLog(LogWarning, kTag, "deserializePb: 缓存数据解析失败 (%s)",
                 message.GetTypeName().c_str());
        return false;
    }
    return true;
}

/// Stores `message` under the cache key of `userId`, the user who asked for it: an answer that
/// comes after a change of user is not kept for the next one.
void writeCache(const QString& userId, const QString& cacheKey, const char* writer,
                const char* refusal, const google::protobuf::Message& message)
{
    // If user A asked and B is current when the answer arrives, the ids differ and nothing is
    // stored. This has to come before scopedKey, which is given no user id and so could not tell
    // the two apart.
    if (userId.isEmpty() || userId != UserConfig::userId()) {
        writeLog(LogWarning, "UserConfig", "%s: %s", writer, refusal);
        return;
    }
    const QString key = UserConfig::scopedKey(cacheKey);
    if (key.isEmpty()) {
        writeLog(LogWarning, "UserConfig", "%s: %s", writer, refusal);
        return;
    }
    // The whole reply is kept, not the built struct, so a change in a builder's filtering also
    // applies to entries already cached.
    QvstConfig::instance().userStore().setBytes(key, serializePb(message));
}

// Answers false when nobody is logged in, when there is no scoped key, when the entry is absent
// (the default is empty bytes) and when it cannot be parsed; callers treat these alike as a miss.
bool readCache(const QString& cacheKey, google::protobuf::Message& message)
{
    if (UserConfig::userId().isEmpty())
        return false;
    const QString key = UserConfig::scopedKey(cacheKey);
    if (key.isEmpty())
        return false;
    return deserializePb(QvstConfig::instance().userStore().getBytes(key, {}), message);
}

// Picks the names of one benefit category in the order of the reply, leaving out blank ones so
// that they show up as no empty entries.
QStringList benefitNames(const common::MonthlyGoodsView& view, common::SubBenefitCategoryType type)
{
    QStringList names;
    for (const auto& benefit : view.sub_benefits()) {
        if (benefit.category_type() == type && !benefit.benefit_name().empty())
            names << text(benefit.benefit_name());
    }
    return names;
}

// Splits the monthly goods into free and paid cards, each list in the order of the reply. It
// serves both the fetch and the cache load.
commerce::MonthlyGoodsItem buildMonthlyGoodsItem(const e_commerce_proxy::GetGoodsRsp& rsp)
{
    commerce::MonthlyGoodsItem item;
    if (rsp.has_spu_info()) {
        item.spuDesc = text(rsp.spu_info().desc());
        item.spuBgImageUrl = text(rsp.spu_info().bg_img_url());
    }
    for (const auto& goods : rsp.goods()) {
        // Protobuf getters return defaults for an absent part, so without this check such goods
        // would become a card with blank fields.
        if (!goods.has_base() || !goods.has_monthly())
            continue;
        const int type = goods.base().enquity_type();
        // Only type 0 (free) and the base type (paid) go on. The append at the end of the loop
        // tests for 0 alone, so a type let through here by mistake would land among the paid
        // cards.
        if (type != 0 && type != common::ENQUITY_TYPE_BASE)
            continue;
        const auto& view = goods.monthly();
        commerce::MonthlyGoodsInfo info;
        info.goodsId = text(goods.base().goods_id());
        info.name = text(view.name());
        info.validity = text(view.validity_display());
        info.price = goods.base().price();
        info.avg = text(view.average_price());
        info.badge = text(view.badge());
        if (view.has_agreement_info()) {
            info.agreementDesc = text(view.agreement_info().desc());
            info.agreementName = text(view.agreement_info().agreement_name());
            info.agreementUrl = text(view.agreement_info().agreement_url());
        }
        info.isAutoRenew = goods.base().is_auto_renew();
        info.bgImageUrl = text(view.bg_img_url());
        info.gift = benefitNames(view, common::SBCT_GIFT_ITEM);
        info.base = benefitNames(view, common::SBCT_PTRIVILEGE_ITEM);
        (type == 0 ? item.freeCards : item.paidCards).append(info);
    }
    return item;
}

commerce::TokenGoodsItem buildTokenGoodsItem(const e_commerce_proxy::GetGoodsRsp& rsp)
{
    commerce::TokenGoodsItem item;
    if (rsp.has_spu_info())
        item.spuDesc = text(rsp.spu_info().desc());
    for (const auto& goods : rsp.goods()) {
        if (!goods.has_base() || !goods.has_token())
            continue;
        commerce::TokenGoodsInfo info;
        info.goodsId = text(goods.base().goods_id());
        info.validity = text(goods.token().validity_display());
        // Goods without exchange info are still listed; their amounts, ratio and options then keep
        // the struct's own defaults.
        if (goods.token().has_exchange_info()) {
            const auto& exchange = goods.token().exchange_info();
            for (int option : exchange.recommend_options())
                info.recommend << option;
            info.minExchangeNum = exchange.min_exchange_num();
            info.exchangeRatio = exchange.exchange_ratio();
            info.minExchangePlacehold = text(exchange.min_exchange_place_hold());
        }
        item.goodsInfos.append(info);
    }
    return item;
}

// Keeps only goods with both a base and a coin part. The price here is the ready display text,
// while the monthly cards carry the number from the base part.
commerce::CoinGoodsItem buildCoinGoodsItem(const e_commerce_proxy::GetGoodsRsp& rsp)
{
    commerce::CoinGoodsItem item;
    if (rsp.has_spu_info())
        item.spuDesc = text(rsp.spu_info().desc());
    for (const auto& goods : rsp.goods()) {
        if (!goods.has_base() || !goods.has_coin())
            continue;
        commerce::CoinGoodsInfos info;
        info.goodsId = text(goods.base().goods_id());
        info.badge = text(goods.coin().badge());
        info.pic = text(goods.coin().icon_url());
        info.desc = text(goods.coin().title());
        info.num = goods.base().amount();
        info.price = text(goods.coin().price_display());
        item.goodsInfos.append(info);
    }
    return item;
}

std::vector<commerce::ConsumeRatiosInfos>
buildConsumeRatios(const e_commerce_proxy::GetConsumeRatiosRsp& rsp)
{
    std::vector<commerce::ConsumeRatiosInfos> ratios;
    for (const auto& ratio : rsp.ratios()) {
        if (!ratio.has_view())
            continue;
        const auto& view = ratio.view();
        // The fields are filled by position, so this order must match the declaration of
        // ConsumeRatiosInfos. Swapping two of the texts would still compile and show them in the
        // wrong places.
        ratios.push_back({text(view.scene_icon()), text(view.scene_name()), view.scene_amount(),
                          text(view.scene_unit()), view.cosume_num(), text(view.consume_unit())});
    }
    return ratios;
}

// A key missing from the map gives an empty list, the same as a key whose addresses are all blank.
// The lookup uses find, so the map is not changed.
QStringList lookupStatUrls(const google::protobuf::Map<int32_t, common::CommerceStatInfos>& map,
                           int key)
{
    QStringList urls;
    const auto found = map.find(key);
    if (found == map.end())
        return urls;
    for (const auto& url : found->second.stat_urls()) {
        if (!url.empty())
            urls << text(url);
    }
    return urls;
}

// False means the item is to be skipped: it is of another UI type, or its data is not a JSON
// object. `out` should be a fresh object, since fields that are not set here keep what they held.
bool buildBannerDataItem(const common::CommercePosDataItem& item, int posId,
                         commerce::BannerDataItem& out)
{
    if (item.ui_type() != common::COMMERCE_UI_TOP_BANNER_PIC)
        return false;
    // Empty data is no error: the item still counts as a valid banner, with its ids and stat
    // addresses but no picture or jump address from here.
    if (!item.data().empty()) {
        QJsonParseError error;
        const QJsonDocument json =
            QJsonDocument::fromJson(QByteArray::fromStdString(item.data()), &error);
        // Valid JSON of another shape, such as [1], parses without an error and is refused by the
        // second test.
        if (error.error != QJsonParseError::NoError || !json.isObject()) {
            writeLog(LogWarning, kTag, "fetchOperatePosData: data JSON 解析失败, pos=%d, err=%s",
                     posId, qUtf8Printable(error.errorString()));
            return false;
        }
        // A missing or non-string member gives an empty string, so the banner is still accepted.
        out.pic = json.object().value("pic").toString();
        out.jumpUrl = json.object().value("jump_url").toString();
    }
    out.exposeStatUrls = lookupStatUrls(item.stat_infos(), 2);
    out.clickStatUrls = lookupStatUrls(item.stat_infos(), 3);
    out.materialId = text(item.material_id());
    out.ruleId = text(item.rule_id());
    return true;
}

// Collects the banners of the requested positions and tells whether at least one was found.
// Example: of three positions, the first has one top banner, the second only items of other types,
// and the third is not in the reply. The map then has two entries, with 1 and 0 banners, and the
// result is true.
bool buildBannerMap(const e_commerce_proxy::GetOperatePosDataRsp& rsp,
                    const std::vector<common::CommercePosID>& posIds,
                    CommerceService::BannerMap& map)
{
    bool anyValid = false;
    for (const common::CommercePosID id : posIds) {
        const auto found = rsp.pos_datas().find(id);
        if (found == rsp.pos_datas().end()) {
            writeLog(LogInfo, kTag, "fetchOperatePosData: pos_datas 无 key=%d", int(id));
            continue;
        }
        std::vector<commerce::BannerDataItem> items;
        for (const auto& dataItem : found->second.data_items()) {
            commerce::BannerDataItem banner;
            if (buildBannerDataItem(dataItem, id, banner)) {
                items.push_back(banner);
                anyValid = true;
            }
        }
        // Stored even when no item passed, so an empty list means the position was answered
        // without a usable banner, and no entry means it was not answered.
        map[id] = std::move(items);
    }
    return anyValid;
}

// Writes values as decimal numbers with commas between them, so 1 and 2 become "1,2" and no values
// an empty string. The cast lets enum values and plain integers share this one function.
QString joinNumbers(const auto& values)
{
    QStringList parts;
    for (const auto value : values)
        parts << QString::number(int(value));
    return parts.join(',');
}

}

namespace {

/// The shared fetch of goods: signed, with the answer parsed or a failure.
void fetchGoods(NyoPbRequest* request, common::EnquityType enquityType, common::GoodsType goodsType,
                std::function<void(const e_commerce_proxy::GetGoodsRsp&)> onReply,
                CommerceService::Failure onFailure)
{
    // The goods type goes both into the request and into the signed pairs, and both come from the
    // same parameter so that they agree. The scene is the same for each kind of goods.
    request->getGoods(
        enquityType, goodsType,
        CommerceService::makeSignInfo(
            pairs({{"&scene=", "1"}, {"&goods_type=", QString::number(int(goodsType))}})),
        [onReply, onFailure](const e_connect_server::Reply& reply) {
            // onFailure is captured by both lambdas, because an answer that cannot be used and a
            // request that fails in the network are reported through the same callback.
            commerce::detail::handleRpcReply<e_commerce_proxy::GetGoodsRsp>(reply, "fetchGoods",
                                                                            onReply, onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "fetchGoods network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

}

void CommerceService::fetchMonthlyGoods(
    std::function<void(const commerce::MonthlyGoodsItem&)> onSuccess, Failure onFailure)
{
    // Read before the request goes out: by the time of the answer another user may be logged in,
    // and writeCache compares the two.
    const QString userId = UserConfig::userId();
    fetchGoods(
        m_pbRequest, common::ENQUITY_TYPE_BASE, common::GOODS_TYPE_MULTI_MONTH,
        [userId, onSuccess](const e_commerce_proxy::GetGoodsRsp& rsp) {
            const commerce::MonthlyGoodsItem item = buildMonthlyGoodsItem(rsp);
            // An answer with free cards alone is not cached, which matches
            // loadMembershipGoodsCache: it accepts an entry only with a paid card. The earlier
            // entry stays in place.
            if (!item.paidCards.isEmpty())
                writeCache(userId, kMembershipGoodsCache, "setMembershipGoodsCache",
                           "用户未登录，无法保存会员中心卡片缓存", rsp);
            writeLog(LogInfo, kTag, "fetchMonthlyGoods: 成功, freeCards=%d paidCards=%d spuDesc=%s",
                     int(item.freeCards.size()), int(item.paidCards.size()),
                     qUtf8Printable(item.spuDesc));
            const auto logCards = [](const char* kind,
                                     const QList<commerce::MonthlyGoodsInfo>& cards) {
                for (const auto& card : cards)
                    writeLog(LogInfo, kTag,
                             "fetchMonthlyGoods: [%s] goodsId=%s name=%s price=%g validity=%s "
                             "avg=%s badge=%s gift=[%s] base=[%s]",
                             kind, qUtf8Printable(card.goodsId), qUtf8Printable(card.name),
                             double(card.price), qUtf8Printable(card.validity),
                             qUtf8Printable(card.avg), qUtf8Printable(card.badge),
                             qUtf8Printable(card.gift.join(',')),
                             qUtf8Printable(card.base.join(',')));
            };
            logCards("免费卡", item.freeCards);
            logCards("付费卡", item.paidCards);
            // Called even when both card lists are empty, so the caller must be ready for an
            // answer without cards.
            callIfSet(onSuccess, item);
        },
        std::move(onFailure));
}

void CommerceService::fetchTokenGoods(
    std::function<void(const commerce::TokenGoodsItem&)> onSuccess, Failure onFailure)
{
    const QString userId = UserConfig::userId();
    fetchGoods(
        m_pbRequest, static_cast<common::EnquityType>(0), common::GOODS_TYPE_ASSET_TOKEN,
        [userId, onSuccess](const e_commerce_proxy::GetGoodsRsp& rsp) {
            const commerce::TokenGoodsItem item = buildTokenGoodsItem(rsp);
            // An answer without usable token goods does not overwrite the last good entry, yet it
            // is still passed to onSuccess.
            if (!item.goodsInfos.isEmpty())
                writeCache(userId, kEnergyGoodsCache, "setEnergyExchangeGoodsCache",
                           "用户未登录，无法保存能量兑换页缓存", rsp);
            writeLog(LogInfo, kTag, "fetchTokenGoods: 成功, goodsInfos=%d spuDesc=%s",
                     int(item.goodsInfos.size()), qUtf8Printable(item.spuDesc));
            for (const auto& goods : item.goodsInfos)
                writeLog(LogInfo, kTag,
                         "fetchTokenGoods: goodsId=%s validity=%s minExchangeNum=%d "
                         "exchangeRatio=%d minExchangePlacehold=%s recommend=[%s]",
                         qUtf8Printable(goods.goodsId), qUtf8Printable(goods.validity),
                         goods.minExchangeNum, goods.exchangeRatio,
                         qUtf8Printable(goods.minExchangePlacehold),
                         qUtf8Printable(joinNumbers(goods.recommend)));
            callIfSet(onSuccess, item);
        },
        std::move(onFailure));
}

// Follows the same path as fetchTokenGoods: the user is noted first, the reply is cached only if
// at least one coin item was built, and onSuccess is called with an empty list too.
void CommerceService::fetchCoinGoods(std::function<void(const commerce::CoinGoodsItem&)> onSuccess,
                                     Failure onFailure)
{
    const QString userId = UserConfig::userId();
    fetchGoods(
        m_pbRequest, static_cast<common::EnquityType>(0), common::GOODS_TYPE_ASSET_COIN,
        [userId, onSuccess](const e_commerce_proxy::GetGoodsRsp& rsp) {
            const commerce::CoinGoodsItem item = buildCoinGoodsItem(rsp);
            if (!item.goodsInfos.isEmpty())
                writeCache(userId, kCoinGoodsCache, "setCoinPurchaseCache",
                           "用户未登录，无法保存星币购买页缓存", rsp);
            writeLog(LogInfo, kTag, "fetchCoinGoods: 成功, goodsInfos=%d spuDesc=%s",
                     int(item.goodsInfos.size()), qUtf8Printable(item.spuDesc));
            for (const auto& goods : item.goodsInfos)
                writeLog(LogInfo, kTag,
                         "fetchCoinGoods: goodsId=%s num=%lld price=%s badge=%s desc=%s pic=%s",
                         qUtf8Printable(goods.goodsId), static_cast<long long>(goods.num),
                         qUtf8Printable(goods.price), qUtf8Printable(goods.badge),
                         qUtf8Printable(goods.desc), qUtf8Printable(goods.pic));
            callIfSet(onSuccess, item);
        },
        std::move(onFailure));
}

void CommerceService::fetchConsumeRatios(
    const std::vector<common::ConsumeScene>& scenes,
    std::function<void(const std::vector<commerce::ConsumeRatiosInfos>&)> onSuccess,
    Failure onFailure)
{
    const QString userId = UserConfig::userId();
    // The same `scenes` go into the request and, joined by commas, into the signed pairs; change
    // them together. Scenes 1 and 2 are signed as "1,2".
    m_pbRequest->getConsumeRatios(
        scenes, makeSignInfo(pairs({{"&goods_type=", "0"}, {"&scenes=", joinNumbers(scenes)}})),
        [userId, onSuccess, onFailure](const e_connect_server::Reply& reply) {
            commerce::detail::handleRpcReply<e_commerce_proxy::GetConsumeRatiosRsp>(
                reply, "fetchConsumeRatios",
                [userId, onSuccess](const e_commerce_proxy::GetConsumeRatiosRsp& rsp) {
                    const auto ratios = buildConsumeRatios(rsp);
                    // Judged by the built list, not by the reply: a reply whose ratios all lack a
                    // view gives no entries and is not cached.
                    if (!ratios.empty())
                        writeCache(userId, kRatiosCache, "setEnergyExchangeRatiosCache",
                                   "用户未登录，无法保存能量兑换页缓存", rsp);
                    writeLog(LogInfo, kTag, "fetchConsumeRatios: 成功, infos=%d",
                             int(ratios.size()));
                    callIfSet(onSuccess, ratios);
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "fetchConsumeRatios network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

// Unlike the other fetches, this one treats an answer without usable content as a failure, so
// onSuccess is given a map with at least one banner in it. Single positions in that map can still
// be empty or absent.
void CommerceService::fetchOperatePosData(const std::vector<common::CommercePosID>& posIds,
                                          std::function<void(const BannerMap&)> onSuccess,
                                          Failure onFailure)
{
    const QString userId = UserConfig::userId();
    m_pbRequest->getOperatePosData(
        posIds, makeSignInfo(pairs({{"&pos_ids=", joinNumbers(posIds)}})),
        [userId, posIds, onSuccess, onFailure](const e_connect_server::Reply& reply) {
            commerce::detail::handleRpcReply<e_commerce_proxy::GetOperatePosDataRsp>(
                reply, "fetchOperatePosData",
                [userId, posIds, onSuccess,
                 onFailure](const e_commerce_proxy::GetOperatePosDataRsp& rsp) {
                    writeLog(LogInfo, kTag, "fetchOperatePosData: 收到运营位数据, pos_count=%d",
                             int(rsp.pos_datas_size()));
                    BannerMap map;
                    if (buildBannerMap(rsp, posIds, map)) {
                        writeCache(userId, kBannerCache, "setMembershipBannerCache",
                                   "用户未登录，无法保存会员中心运营位缓存", rsp);
                        callIfSet(onSuccess, map);
                        // Without this return a good answer would go on to report a failure as
                        // well.
                        return;
                    }
                    writeLog(LogInfo, kTag, "fetchOperatePosData: 无有效运营位数据");
                    // The request itself succeeded, so the failure carries the local code instead
                    // of one from the network. The cached banners are left as they were.
                    callIfSet(onFailure, kLocalFailure, QStringLiteral("无有效运营位数据"));
                },
                onFailure);
        },
        [onFailure](int code, const QString& message) {
            writeLog(LogWarning, kTag, "fetchOperatePosData network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onFailure, code, message);
        });
}

// Returns true only if the entry holds a paid card. On a cache miss `out` is untouched, but an
// entry that parses overwrites it even when the result is false, so use `out` only after true.
bool CommerceService::loadMembershipGoodsCache(commerce::MonthlyGoodsItem& out)
{
    e_commerce_proxy::GetGoodsRsp rsp;
    if (!readCache(kMembershipGoodsCache, rsp))
        return false;
    out = buildMonthlyGoodsItem(rsp);
    return !out.paidCards.isEmpty();
}

bool CommerceService::loadEnergyExchangeGoodsCache(commerce::TokenGoodsItem& out)
{
    e_commerce_proxy::GetGoodsRsp rsp;
    if (!readCache(kEnergyGoodsCache, rsp))
        return false;
    out = buildTokenGoodsItem(rsp);
    // `out` has been replaced by now; false here means that the cached reply parsed but gave no
    // token goods.
    return !out.goodsInfos.isEmpty();
}

// Leaves `out` alone when there is nothing to read, and otherwise replaces it, returning false if
// no coin item came out of the entry.
bool CommerceService::loadCoinPurchaseCache(commerce::CoinGoodsItem& out)
{
    e_commerce_proxy::GetGoodsRsp rsp;
    if (!readCache(kCoinGoodsCache, rsp))
        return false;
    out = buildCoinGoodsItem(rsp);
    return !out.goodsInfos.isEmpty();
}

// Gives the ratios of the last cached answer whatever scenes were asked for then: the scenes are
// not part of the cache key.
bool CommerceService::loadEnergyExchangeRatiosCache(std::vector<commerce::ConsumeRatiosInfos>& out)
{
    e_commerce_proxy::GetConsumeRatiosRsp rsp;
    if (!readCache(kRatiosCache, rsp))
        return false;
    out = buildConsumeRatios(rsp);
    return !out.empty();
}

// Picks `posIds` out of the last cached reply. They may differ from the positions fetched at that
// time; one the reply does not hold gets no entry in the map.
bool CommerceService::loadMembershipBannerCache(const std::vector<common::CommercePosID>& posIds,
                                                BannerMap& out)
{
    e_commerce_proxy::GetOperatePosDataRsp rsp;
    if (!readCache(kBannerCache, rsp))
        return false;
    BannerMap map;
    const bool anyValid = buildBannerMap(rsp, posIds, map);
    // Handed over even when no banner was valid, so after false `out` may hold positions with
    // empty lists. Only a cache miss leaves it unchanged.
    out = std::move(map);
    return anyValid;
}
