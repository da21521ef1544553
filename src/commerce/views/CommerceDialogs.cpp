/*
 * Settles a request for the coin page in a fixed order: a toast while purchases are closed, the
 * check for minors, the raising of a dialog already visible, and last a new one.
 */
#include "commerce/views/CommerceDialogs.h"

#include "commerce/views/CoinPurchaseDialog.h"
#include "commerce/views/MinorPayment.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

void showCoinPurchaseDialog(CommerceService& service, QObject* parent, int scene, int fromId,
                            bool purchasesOpen)
{
    auto* host = qobject_cast<QWidget*>(parent);
    if (!purchasesOpen) {
        ToastWidget::show(host, QStringLiteral("内部测试中，暂不开放充值功能"),
                          ToastWidget::kDefaultDurationMs, false);
        return;
    }
    if (blockPaymentForMinor(parent))
        return;
    if (auto* open =
            openOver<CoinPurchaseDialog>(host, OpenOverRule::Visible, OpenOverReach::Descendants)) {
        open->raise();
        return;
    }
    // No pointer is kept, as the dialog deletes itself when closed.
    auto* dialog = new CoinPurchaseDialog(service, host, scene, fromId);
    dialog->show();
    dialog->raise();
}
