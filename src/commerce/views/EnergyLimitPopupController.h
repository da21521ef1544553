#pragma once

#include "commerce/EnergyLimitPopupData.h"
#include "commerce/views/EnergyLimitPopupWidget.h"

#include <QObject>
#include <QPointer>

class CommerceService;
class QWidget;

/// The chat page's way to the energy-limit prompt: it shows the prompt when the room asks, and
/// sends the user on from its recharge button by what the cached membership and coins say.
class EnergyLimitPopupController : public QObject {
    Q_OBJECT

public:
    static constexpr int kScene = 2;
    static constexpr int kFromId = 7;

    /// `host` is the page the prompt covers, also the controller's parent. The prompt follows
    /// the page's size and hides with it.
    /// `service`, which outlives the controller, answers what the user holds.
    EnergyLimitPopupController(CommerceService& service, QWidget* host);

    EnergyLimitPopupWidget* popup() const { return m_popup; }

public slots:
    void onEnergyLimitPopupRequested(const EnergyLimitPopupData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEnergyLimitPopup(const EnergyLimitPopupData& data);
    void openEnergyExchangeFromEnergyPopup();

    CommerceService& m_service;
    QPointer<QWidget> m_host;
    QPointer<EnergyLimitPopupWidget> m_popup;
};
