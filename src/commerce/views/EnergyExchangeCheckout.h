#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>

class CommerceService;

/// A confirmed exchange from the energy exchange panel: the order, its log lines, and what the
/// panel is told of it. GUI thread.
namespace EnergyExchangeCheckout {

/// What the panel is told. `settled` runs first whatever the outcome, also once the panel is
/// gone; the other two run only while it lives.
struct Answer {
    std::function<void()> settled;
    std::function<void()> succeeded;
    /// `tell`: whether the user hears of the failure; a closed pay page is no news to them.
    std::function<void(bool tell)> failed;
};

/// Orders `count` coins of the goods `goodsId` for the entry `from`, as `EnergyExchangeOrder`
/// does, for `panel`. An order without goods fails at once and reaches no server.
void submit(CommerceService& service, QPointer<const QObject> panel, const QString& goodsId,
            int count, int from, std::map<std::string, std::string> params, Answer answer);

}
