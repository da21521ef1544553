#pragma once

#include "commerce/views/EnergyExchangePage.h"
#include "sdk/pharox/Events.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>

class CommerceService;
class EnergyExchangeSelection;

/// The energy exchange's dealings with the commerce service, apart from its view: the page it
/// loads (the goods and the energy rules), the user's coins, which bound the selection, and an
/// exchange the user confirmed, from its order to its outcome. GUI thread.
class EnergyExchangeFlow : public QObject {
    Q_OBJECT
public:
    /// An exchange as the user confirms it.
    struct Exchange {
        /// Empty when the page has no goods; such an exchange fails at once.
        QString goodsId;
        int count = 0;
        qint64 energy = 0;
    };

    /// Loads and orders through `service`, which outlives the flow; `from` names the entry in the
    /// order.
    EnergyExchangeFlow(CommerceService& service, int from, QObject* parent = nullptr);

    EnergyExchangePage& page() { return m_page; }
    const EnergyExchangePage& page() const { return m_page; }

    /// From now on `coinsChanged` tells the user's coins: at once when the service knows them,
    /// then at each update. The service is asked for them again.
    void followCoins();
    /// `selection` as an exchange of the page's first goods.
    Exchange exchangeOf(const EnergyExchangeSelection& selection) const;
    /// Orders `exchange`. `settled` runs first whatever the outcome, also once the flow is gone;
    /// then, while it lives, `exchanged` and a new ask for the coins, or `exchangeFailed`.
    void submit(const Exchange& exchange, ReportParams params, std::function<void()> settled);

signals:
    void coinsChanged(qint64 coins);
    void exchanged();
    /// `tell`: whether the user hears of the failure; a closed pay page is no news to them.
    void exchangeFailed(bool tell);

private:
    CommerceService& m_service;
    const int m_from;
    EnergyExchangePage m_page;
};
