#pragma once

#include "commerce/CommerceTypes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class CommerceService;

/// What the energy exchange shows, fetched from the commerce service: the energy goods and the
/// energy consumption rules. The first load draws from the caches at once and refreshes behind
/// them; each load ends once both answers came, and answers of an older load are dropped. GUI
/// thread.
class EnergyExchangePage : public QObject {
    Q_OBJECT
public:
    /// Fetches through `service`, which outlives the page.
    explicit EnergyExchangePage(CommerceService& service, QObject* parent = nullptr);

    /// Starts a load: `ready` from the caches at once when this is the first load and they hold
    /// goods, then `loading`, then `ready` once the service answered both fetches.
    void load();

    /// The goods answered (or were cached) with at least one goods.
    bool hasGoods() const { return m_goodsLoaded; }
    /// The goods fetch of the current load failed or answered no goods.
    bool failed() const { return m_loadFailed; }
    /// The rules answered (or were cached) with at least one rule.
    bool hasRules() const { return m_ratiosLoaded && !m_ratios.empty(); }
    /// The description of the goods; kept from an earlier load until another answers.
    const QString& description() const { return m_spuDesc; }
    /// The goods of the exchange, of which the first counts; kept like the description.
    const QList<commerce::TokenGoodsInfo>& goods() const { return m_goodsInfos; }
    const std::vector<commerce::ConsumeRatiosInfos>& rules() const { return m_ratios; }

signals:
    /// The fetches of a load went out; `fromCache` when the cached page shows meanwhile.
    void loading(bool fromCache);
    /// The page is there to show, or `failed`.
    void ready();

private:
    bool readCache();
    void goodsAnswered(int epoch, const commerce::TokenGoodsItem* goods, int code,
                       const QString& message);
    void rulesAnswered(int epoch, const std::vector<commerce::ConsumeRatiosInfos>* ratios, int code,
                       const QString& message);
    void countDown(int epoch);

    CommerceService& m_service;
    QString m_spuDesc;
    QList<commerce::TokenGoodsInfo> m_goodsInfos;
    std::vector<commerce::ConsumeRatiosInfos> m_ratios;
    bool m_goodsLoaded = false;
    bool m_ratiosLoaded = false;
    bool m_loadFailed = false;
    bool m_tryCacheOnLoad = true;
    int m_pendingFetches = 0;
    int m_loadEpoch = 0;
};
