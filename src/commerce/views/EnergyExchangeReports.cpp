/*
 * Builds the panel's event parameters and sends its exposures and clicks. `quickAmount` and
 * `exchange` start from `params` and add their own keys; the result is handed to `expose` or
 * `click`, which add the page and its session.
 */
#include "commerce/views/EnergyExchangeReports.h"

#include "commerce/CommerceService.h"
#include "ui/window/IHostWindow.h"

#include <utility>

EnergyExchangeReports::EnergyExchangeReports(const CommerceService& service, const QWidget& panel,
                                             int scene, int from)
    : m_service(service)
    , m_panel(panel)
    , m_scene(scene)
    , m_from(from)
{
}

ReportParams EnergyExchangeReports::params() const
{
    // Built anew for each call, so nothing is kept from an earlier event.
    return m_service.buildCommerceReportParams(m_scene, m_from, {});
}

ReportParams EnergyExchangeReports::quickAmount(int coins) const
{
    // `this->` is needed because the local variable hides the method of the same name within its
    // own initializer.
    ReportParams params = this->params();
    params[paramKeyName(ReportParamKey::StarcoinNum)] = std::to_string(coins);
    return params;
}

ReportParams EnergyExchangeReports::exchange(const QString& goodsId, int coins, qint64 energy) const
{
    ReportParams params = this->params();
    params[paramKeyName(ReportParamKey::SkuId)] = goodsId.toStdString();
    params[paramKeyName(ReportParamKey::StarcoinNum)] = std::to_string(coins);
    params[paramKeyName(ReportParamKey::EnergyNum)] = std::to_string(energy);
    return params;
}

void EnergyExchangeReports::expose(ElementId element, ReportParams params) const
{
    reportExpose(element, PageId::ExchangePanel, pageSession(), std::move(params));
}

void EnergyExchangeReports::click(ElementId element, ReportParams params) const
{
    reportClick(element, PageId::ExchangePanel, pageSession(), std::move(params));
}

std::string EnergyExchangeReports::pageSession() const
{
    // Looked up for each event instead of being stored at construction.
    return IHostWindow::pageSessionIn(&m_panel, int(PageId::ExchangePanel));
}
