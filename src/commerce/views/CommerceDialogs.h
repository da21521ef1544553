#pragma once

class CommerceService;
class QObject;

/// The openers of the shop's dialogs. Each raises a visible dialog of its kind under `parent`
/// rather than making a second one.

/// Coin purchase: with purchases closed only a toast says so; a minor is refused. GUI thread.
/// The dialog orders through `service`, which outlives it.
void showCoinPurchaseDialog(CommerceService& service, QObject* parent, int scene, int fromId,
                            bool purchasesOpen);
