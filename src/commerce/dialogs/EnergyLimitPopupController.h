#pragma once

#include "commerce/EnergyLimitPopupData.h"

#include <QObject>
#include <QPointer>

class EnergyLimitPopupWidget;
class QWidget;

/// The chat page's way to the energy-limit prompt: it shows the prompt when the room asks, and
/// sends the user on from its recharge button by what the cached membership and coins say.
class EnergyLimitPopupController : public QObject {
    Q_OBJECT

public:
    static constexpr int kScene = 2;
    static constexpr int kFromId = 7;

    /// `host` is the page the prompt covers, also the controller's parent.
    explicit EnergyLimitPopupController(QWidget* host);

    EnergyLimitPopupWidget* popup() const { return m_popup; }
    /// Keeps the prompt over the whole page; the page calls it as it resizes.
    void followHost();
    void hidePopup();

public slots:
    void onEnergyLimitPopupRequested(const EnergyLimitPopupData& data);

private:
    void showEnergyLimitPopup(const EnergyLimitPopupData& data);
    void openEnergyExchangeFromEnergyPopup();

    QPointer<QWidget> m_host;
    QPointer<EnergyLimitPopupWidget> m_popup;
};
