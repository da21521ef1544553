/*
 * Loads the exchange page from two parallel fetches and announces it when both have answered.
 * `load` starts a new epoch with two answers pending; each answer is stored by its handler, which
 * ends in `countDown`, and the last one emits `ready`. Only the goods decide whether the page
 * failed, while missing rules merely leave it without them. The cache can fill the same members
 * beforehand, so the fetched answers replace what it supplied.
 */
#include "commerce/views/EnergyExchangePage.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"

#include <QPointer>

namespace {

constexpr char kTag[] = "Commerce";

}

EnergyExchangePage::EnergyExchangePage(CommerceService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

void EnergyExchangePage::load()
{
    writeLog(LogInfo, kTag, "EnergyExchangeDialog: 开始拉取兑换页数据");
    m_loadFailed = false;
    m_goodsLoaded = false;
    m_ratiosLoaded = false;
    m_ratios.clear();
    // Set before either fetch starts, so that even an answer delivered within the fetch call is
    // counted.
    m_pendingFetches = 2;
    // A load started while another waits makes the epoch 2, so late answers carrying 1 neither
    // overwrite the data nor lower the new count.
    const int epoch = ++m_loadEpoch;

    // The flag is cleared whether or not the cache proves usable, so later loads go straight to
    // the service.
    const bool tryCache = std::exchange(m_tryCacheOnLoad, false);
    const bool fromCache = tryCache && readCache();
    // A cached page makes `ready` fire twice in one load: here, and again after both answers.
    if (fromCache) {
        emit ready();
        writeLog(LogInfo, kTag, "EnergyExchangeDialog: 已用缓存渲染兑换页，后台刷新中");
    }
    emit loading(fromCache);

    // The page may be destroyed before the service answers; the pointer then reads null and the
    // answer is ignored.
    QPointer<EnergyExchangePage> self(this);
    m_service.fetchTokenGoods(
        [self, epoch](const commerce::TokenGoodsItem& goods) {
            if (self)
                self->goodsAnswered(epoch, &goods, 0, {});
        },
        [self, epoch](int code, const QString& message) {
            if (self)
                self->goodsAnswered(epoch, nullptr, code, message);
        });
    m_service.fetchConsumeRatios(
        {},
        [self, epoch](const std::vector<commerce::ConsumeRatiosInfos>& ratios) {
            if (self)
                self->rulesAnswered(epoch, &ratios, 0, {});
        },
        [self, epoch](int code, const QString& message) {
            if (self)
                self->rulesAnswered(epoch, nullptr, code, message);
        });
}

// Goods are required and rules optional: without cached goods it returns before changing any
// member, without cached rules the page is still drawn.
bool EnergyExchangePage::readCache()
{
    commerce::TokenGoodsItem goods;
    if (!CommerceService::loadEnergyExchangeGoodsCache(goods) || goods.goodsInfos.isEmpty())
        return false;
    std::vector<commerce::ConsumeRatiosInfos> ratios;
    const bool ratiosUsable =
        CommerceService::loadEnergyExchangeRatiosCache(ratios) && !ratios.empty();

    m_spuDesc = goods.spuDesc;
    m_goodsInfos = goods.goodsInfos;
    m_goodsLoaded = true;
    m_ratios = ratiosUsable ? std::move(ratios) : std::vector<commerce::ConsumeRatiosInfos>{};
    m_ratiosLoaded = ratiosUsable;
    return true;
}

// A null `goods` means the fetch failed, a non-null one may still be empty; both mark the load
// failed. Either also withdraws goods taken from the cache, as `hasGoods` turns false, while the
// description and the list keep their values.
void EnergyExchangePage::goodsAnswered(int epoch, const commerce::TokenGoodsItem* goods, int code,
                                       const QString& message)
{
    if (epoch != m_loadEpoch)
        return;
    if (goods && !goods->goodsInfos.isEmpty()) {
        m_goodsLoaded = true;
        m_spuDesc = goods->spuDesc;
        m_goodsInfos = goods->goodsInfos;
        writeLog(LogInfo, kTag, "fetchTokenGoods 成功: goods=%d", int(m_goodsInfos.size()));
    } else if (goods) {
        m_goodsLoaded = false;
        m_loadFailed = true;
        writeLog(LogWarning, kTag, "fetchTokenGoods 返回空数据");
    } else {
        m_goodsLoaded = false;
        m_loadFailed = true;
        writeLog(LogWarning, kTag, "fetchTokenGoods 失败: code=%d msg=%s", code,
                 qUtf8Printable(message));
    }
    countDown(epoch);
}

void EnergyExchangePage::rulesAnswered(int epoch,
                                       const std::vector<commerce::ConsumeRatiosInfos>* ratios,
                                       int code, const QString& message)
{
    if (epoch != m_loadEpoch)
        return;
    if (ratios && !ratios->empty()) {
        m_ratiosLoaded = true;
        m_ratios = *ratios;
        writeLog(LogInfo, kTag, "fetchConsumeRatios 成功: ratios=%d", int(m_ratios.size()));
    } else {
        // Cached rules are dropped here too, but `m_loadFailed` stays untouched, so the goods can
        // still be shown.
        m_ratiosLoaded = false;
        m_ratios.clear();
        if (ratios)
            writeLog(LogWarning, kTag, "fetchConsumeRatios 返回空数据");
        else
            writeLog(LogWarning, kTag, "fetchConsumeRatios 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
    }
    countDown(epoch);
}

void EnergyExchangePage::countDown(int epoch)
{
    if (epoch != m_loadEpoch)
        return;
    // The order of the answers does not matter: the first lowers 2 to 1 and stays silent, the
    // second reaches 0 and emits.
    if (--m_pendingFetches < 1)
        emit ready();
}
