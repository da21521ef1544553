#include "voicechanger/MouthSubstituteViewModel.h"

#include "core/log/Log.h"

namespace lumiaro {

namespace {

constexpr const char* kTag = "mouth";

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

}

MouthSubstituteViewModel::MouthSubstituteViewModel(QObject* parent)
    : QObject(parent)
{
    writeLog(LogInfo, kTag, "constructed, enabled=%s, cached_available=%s", yesNo(m_enabled),
             yesNo(available()));
}

QString MouthSubstituteViewModel::messageFor(int errorCode)
{
    switch (errorCode) {
    case IMouthSubstituteService::kVBCableMissing:
        return QStringLiteral("未检测到 VB-Cable 虚拟声卡，请安装后重试");
    case IMouthSubstituteService::kDeviceLost:
        return QStringLiteral("音频设备丢失，请检查 VB-Cable 是否正常连接");
    case IMouthSubstituteService::kBotDisconnected:
        return QStringLiteral("Bot 已断开连接，嘴替功能已停止");
    case IMouthSubstituteService::kMixerStartFailed:
        return QStringLiteral("音频混音器启动失败");
    case IMouthSubstituteService::kMicCaptureFailed:
        return QStringLiteral("麦克风采集启动失败");
    default:
        return QStringLiteral("成功");
    }
}

void MouthSubstituteViewModel::setService(IMouthSubstituteService* service)
{
    if (service == m_service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (!service)
        return;
    connect(service, &IMouthSubstituteService::started, this,
            [] { writeLog(LogInfo, kTag, "service base started"); });
    connect(service, &IMouthSubstituteService::stopped, this, [this] {
        writeLog(LogInfo, kTag, "service base stopped");
        if (m_enabled) {
            m_enabled = false;
            emit enabledChanged(false);
        }
    });
    connect(service, &IMouthSubstituteService::mouthEnabledChanged, this, [this](bool enabled) {
        writeLog(LogInfo, kTag, "service mouthEnabledChanged: %s", yesNo(enabled));
        if (enabled != m_enabled) {
            m_enabled = enabled;
            emit enabledChanged(enabled);
        }
    });
    connect(service, &IMouthSubstituteService::deviceLost, this,
            &MouthSubstituteViewModel::onServiceDeviceLost);
    connect(service, &IMouthSubstituteService::errorOccurred, this,
            &MouthSubstituteViewModel::onServiceError);
}

void MouthSubstituteViewModel::toggle()
{
    writeLog(LogInfo, kTag, "toggle() called, current enabled=%s", yesNo(m_enabled));
    if (!m_service) {
        writeLog(LogError, kTag, "toggle() failed: service is null");
        return;
    }
    if (m_enabled) {
        m_service->setMouthEnabled(false);
        writeLog(LogInfo, kTag, "toggle requested OFF");
        return;
    }
    if (!m_service->isVbCableAvailable()) {
        writeLog(LogWarning, kTag, "toggle() failed: VB-Cable not available");
        if (passesCooldown(IMouthSubstituteService::kVBCableMissing))
            emit errorOccurred(messageFor(IMouthSubstituteService::kVBCableMissing));
        return;
    }
    m_service->setMouthEnabled(true);
    writeLog(LogInfo, kTag, "toggle requested ON");
}

bool MouthSubstituteViewModel::passesCooldown(int errorCode)
{
    QElapsedTimer* clock = nullptr;
    switch (errorCode) {
    case IMouthSubstituteService::kVBCableMissing:
        clock = &m_cableMissingClock;
        break;
    case IMouthSubstituteService::kDeviceLost:
        clock = &m_deviceLostClock;
        break;
    case IMouthSubstituteService::kBotDisconnected:
        clock = &m_botDisconnectedClock;
        break;
    default:
        return true;
    }
    if (clock->isValid() && clock->elapsed() < m_cooldown.count()) {
        writeLog(LogInfo, kTag, "cooldown active for errorCode=%d, elapsed=%lldms", errorCode,
                 static_cast<long long>(clock->elapsed()));
        return false;
    }
    clock->restart();
    return true;
}

void MouthSubstituteViewModel::onServiceDeviceLost()
{
    writeLog(LogWarning, kTag, "onServiceDeviceLost() called");
    if (!passesCooldown(IMouthSubstituteService::kDeviceLost))
        return;
    m_enabled = false;
    emit enabledChanged(false);
    emit errorOccurred(messageFor(IMouthSubstituteService::kDeviceLost));
}

void MouthSubstituteViewModel::onServiceError(IMouthSubstituteService::ErrorCode errorCode)
{
    writeLog(LogWarning, kTag, "onServiceError: errorCode=%d", int(errorCode));
    if (passesCooldown(errorCode))
        emit errorOccurred(messageFor(errorCode));
}

}
