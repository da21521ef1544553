/*
 * Shows the energy exchange dialog over a host widget, reusing one that is already visible among
 * the host's descendants instead of stacking a second.
 */
#include "commerce/views/EnergyExchangeOpener.h"

#include "commerce/views/EnergyExchangeDialog.h"
#include "core/log/Log.h"
#include "ui/dialogs/OpenOverHost.h"

EnergyExchangeDialog* showEnergyExchangeDialog(CommerceService& service, QObject* parent, int scene,
                                               int fromId)
{
    auto* host = qobject_cast<QWidget*>(parent);
    if (!host) {
        writeLog(LogWarning, "Commerce", "showEnergyExchangeDialog: 没有可承载的父窗口");
        return nullptr;
    }
    // A reused dialog is only raised: the `service`, `scene` and `fromId` of this call are not
    // passed to it.
    if (auto* open = openOver<EnergyExchangeDialog>(host, OpenOverRule::Visible,
                                                    OpenOverReach::Descendants)) {
        open->raise();
        return open;
    }
    auto* dialog = new EnergyExchangeDialog(service, host, scene, fromId);
    dialog->show();
    dialog->raise();
    return dialog;
}
