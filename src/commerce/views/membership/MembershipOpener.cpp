/*
 * Passes a request through the purchase switch and then the minors' check before asking the
 * current host for its page; a refusal at either returns null.
 */
#include "commerce/views/membership/MembershipOpener.h"

#include "commerce/views/MinorPayment.h"
#include "commerce/views/membership/MembershipPageHost.h"
#include "core/log/Log.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

QWidget* openMembershipWindow(QObject* parent, int fromId, bool purchasesOpen)
{
    if (!purchasesOpen) {
        ToastWidget::show(qobject_cast<QWidget*>(parent),
                          QStringLiteral("内部测试中，暂不开放充值功能"),
                          ToastWidget::kDefaultDurationMs, false);
        return nullptr;
    }
    if (blockPaymentForMinor(parent))
        return nullptr;
    const MembershipPageHost& host = MembershipPageHost::current();
    // The host may have no showPage set; that is logged, and the caller gets null.
    if (!host.showPage) {
        writeLog(LogWarning, "Commerce", "openMembershipWindow: 没有宿主窗口");
        return nullptr;
    }
    return host.showPage(fromId);
}
