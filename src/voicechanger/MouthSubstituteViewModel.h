#pragma once

#include "audio/mouth/IMouthSubstituteService.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

namespace lumiaro {

/// What the controls of the mouth substitute talk to: a mirror of its switch, one toggle for every
/// on/off control, and the service's failures as texts for the user, the same one at most once in
/// three seconds. GUI thread.
class MouthSubstituteViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool available READ available NOTIFY availabilityChanged)

public:
    static constexpr std::chrono::milliseconds kCooldown{3000};

    explicit MouthSubstituteViewModel(QObject* parent = nullptr);

    void setService(IMouthSubstituteService* service);
    bool enabled() const { return m_enabled; }
    bool available() const { return false; }

    /// The user's text for a failure of the service.
    static QString messageFor(int errorCode);
    /// For tests, which cannot wait out the real three seconds.
    void setCooldown(std::chrono::milliseconds cooldown) { m_cooldown = cooldown; }

    Q_INVOKABLE void toggle();

signals:
    void enabledChanged(bool enabled);
    void availabilityChanged(bool available);
    void errorOccurred(QString message);

public slots:
    void onServiceDeviceLost();
    void onServiceError(lumiaro::IMouthSubstituteService::ErrorCode errorCode);

private:
    bool passesCooldown(int errorCode);

    QPointer<IMouthSubstituteService> m_service;
    bool m_enabled = false;
    QElapsedTimer m_cableMissingClock;
    QElapsedTimer m_deviceLostClock;
    QElapsedTimer m_botDisconnectedClock;
    std::chrono::milliseconds m_cooldown = kCooldown;
};

}
