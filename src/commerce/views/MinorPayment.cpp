/*
 * Checks and explains in one call: true tells the caller to stop, and a parent that isn't a widget
 * counts as none.
 */
#include "commerce/views/MinorPayment.h"

#include "commerce/CommerceService.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

bool blockPaymentForMinor(QObject* parent)
{
    if (!CommerceService::paymentClosedToMinor())
        return false;
    ToastWidget::show(qobject_cast<QWidget*>(parent),
                      QStringLiteral("未成年人模式下暂不支持充值付费"),
                      ToastWidget::kDefaultDurationMs, false);
    return true;
}
