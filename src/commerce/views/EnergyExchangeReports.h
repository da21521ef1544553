#pragma once

#include "sdk/pharox/Events.h"

#include <QString>
#include <QtGlobal>

class CommerceService;
class QWidget;

/// The analytics of the energy exchange panel. Every event names the panel's page, carries the
/// entry's scene and origin with the user's status, and the page session of the host window that
/// shows the panel. GUI thread.
class EnergyExchangeReports {
public:
    /// `service` and `panel` outlive the reports; `scene` and `from` name the entry.
    EnergyExchangeReports(const CommerceService& service, const QWidget& panel, int scene,
                          int from);

    /// What every event of the panel carries.
    ReportParams params() const;
    /// `params()` and the coins of a quick amount; all of the balance counts as 0.
    ReportParams quickAmount(int coins) const;
    /// `params()` and an exchange: its goods, its coins and the energy they buy.
    ReportParams exchange(const QString& goodsId, int coins, qint64 energy) const;

    void expose(ElementId element, ReportParams params) const;
    void click(ElementId element, ReportParams params) const;

private:
    std::string pageSession() const;

    const CommerceService& m_service;
    const QWidget& m_panel;
    const int m_scene;
    const int m_from;
};
