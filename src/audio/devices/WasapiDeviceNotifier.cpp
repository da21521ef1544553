#include "audio/devices/WasapiDeviceNotifier.h"

#include "core/log/Log.h"
#include "platform/AudioDevices.h"

#include <QCoreApplication>

namespace {
constexpr const char* Tag = "WasapiDeviceNotifier";
}

WasapiDeviceNotifier::WasapiDeviceNotifier(QObject* parent)
    : QObject(parent)
{
    std::string error;
    m_watch = platform::DefaultOutputWatch::start(
        [this](const std::string& id) { onDefaultDeviceChanged(id); }, &error);
    if (!m_watch) {
        writeLog(LogWarning, Tag, "RegisterEndpointNotificationCallback failed: %s", error.c_str());
        return;
    }
    m_registered = true;
    writeLog(LogInfo, Tag, "IMMNotificationClient registered");
}

WasapiDeviceNotifier::~WasapiDeviceNotifier()
{
    // Ends the watch's thread before this object goes, so that no callback sees it half-destroyed.
    m_watch.reset();
}

void WasapiDeviceNotifier::onDefaultDeviceChanged(const std::string& endpointId)
{
    writeLog(LogInfo, Tag, "OnDefaultDeviceChanged: endpointId=%s", endpointId.c_str());
    if (!QCoreApplication::instance())
        return;
    const QString id = QString::fromStdString(endpointId);
    QMetaObject::invokeMethod(
        this, [this, id] { emit defaultRenderDeviceChanged(id); }, Qt::QueuedConnection);
}
