#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace platform {
class DefaultOutputWatch;
}

/// Tells at once when the system's default output changes, faster than Qt's device list does.
class WasapiDeviceNotifier : public QObject {
    Q_OBJECT

public:
    /// Registers with the sound system; `isRegistered` says whether that worked.
    explicit WasapiDeviceNotifier(QObject* parent = nullptr);
    ~WasapiDeviceNotifier() override;

    bool isRegistered() const { return m_registered; }

signals:
    /// On the notifier's thread, with the new default output's id as Qt reports device ids.
    void defaultRenderDeviceChanged(const QString& endpointId);

private:
    void onDefaultDeviceChanged(const std::string& endpointId);

    bool m_registered = false;
    std::unique_ptr<platform::DefaultOutputWatch> m_watch;
};
