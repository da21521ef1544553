#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>

class CommerceService;

/// Turns coins into energy on the server: one exchange order through the commerce service. GUI
/// thread.
namespace EnergyExchangeOrder {

/// The failure code with which an order says that the user closed the pay page.
inline constexpr int kPayClosedCode = -9001;

/// Orders `count` coins of the goods `goodsId` for the entry `from` under a new trace id, which
/// the analytics event "energy_exchange" carries with `params`. Exactly one handler runs.
void place(CommerceService& service, const QString& goodsId, int count, int from,
           std::map<std::string, std::string> params, std::function<void()> onSuccess,
           std::function<void(int code, const QString& message)> onFailure);

}
