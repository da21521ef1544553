#pragma once

class QObject;

/// The openers of the shop's dialogs. Each raises a visible dialog of its kind under `parent`
/// rather than making a second one.

/// Coin purchase: with purchases closed only a toast says so; a minor is refused. GUI thread.
void showCoinPurchaseDialog(QObject* parent, int scene, int fromId, bool purchasesOpen);
