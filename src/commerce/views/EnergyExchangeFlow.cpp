/*
 * Connects the commerce service to the exchange's signals. Balances reach listeners through the
 * service's privilege updates, so the fetches here return nothing directly; a finished checkout
 * emits its outcome and, on success, asks for a fresh balance.
 */
#include "commerce/views/EnergyExchangeFlow.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeCheckout.h"
#include "commerce/views/EnergyExchangeSelection.h"

#include <utility>

EnergyExchangeFlow::EnergyExchangeFlow(CommerceService& service, int from, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_from(from)
    , m_page(service)
{
}

// Call this once: each call adds another connection, and a second would emit every later update
// twice. Connecting comes before the fetch so that its answer cannot be missed.
void EnergyExchangeFlow::followCoins()
{
    connect(
        &m_service, &CommerceService::privilegeInfosUpdated, this,
        [this](const commerce::PrivilegeInfos& infos) { emit coinsChanged(infos.coinBalance); });
    if (m_service.hasPrivilegeInfos())
        emit coinsChanged(m_service.privilegeInfos().coinBalance);
    m_service.fetchPrivilegeInfos({}, {});
}

EnergyExchangeFlow::Exchange
EnergyExchangeFlow::exchangeOf(const EnergyExchangeSelection& selection) const
{
    const QString goodsId = m_page.goods().isEmpty() ? QString() : m_page.goods().first().goodsId;
    return {goodsId, selection.count(), selection.energy()};
}

void EnergyExchangeFlow::submit(const Exchange& exchange, ReportParams params,
                                std::function<void()> settled)
{
    const auto succeeded = [this] {
        emit exchanged();
        m_service.fetchPrivilegeInfos({}, {});
    };
    const auto failed = [this](bool tell) { emit exchangeFailed(tell); };
    EnergyExchangeCheckout::submit(m_service, this, exchange.goodsId, exchange.count, m_from,
                                   std::move(params), {std::move(settled), succeeded, failed});
}
