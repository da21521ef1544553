#include "audio/bridge/AudioBridgeManager.h"

#include "audio/bridge/AudioBridge.h"
#include "core/log/Log.h"

namespace lumiaro {

namespace {
constexpr const char* Tag = "audio_bridge_mgr";
}

AudioBridgeManager::AudioBridgeManager(QObject* parent)
    : QObject(parent)
{
    writeLog(LogInfo, Tag, "constructed");
}

AudioBridgeManager::~AudioBridgeManager()
{
    if (m_bridge) {
        if (m_bridge->IsRunning())
            m_bridge->Stop();
        delete m_bridge;
        m_bridge = nullptr;
    }
    writeLog(LogInfo, Tag, "destructed");
}

AudioBridge* AudioBridgeManager::acquire()
{
    std::lock_guard guard(m_mutex);
    if (ref_count_ > 0 || startBridge()) {
        ++ref_count_;
        writeLog(LogInfo, Tag, "acquire: ref_count_=%d", ref_count_);
        return m_bridge;
    }
    writeLog(LogWarning, Tag, "acquire failed: cannot start bridge");
    return nullptr;
}

bool AudioBridgeManager::startBridge()
{
    if (m_bridge && m_bridge->IsRunning())
        return true;
    delete m_bridge;
    m_bridge = new AudioBridge;
    connect(m_bridge, &AudioBridge::DeviceLost, this, &AudioBridgeManager::onDeviceLost,
            Qt::UniqueConnection);
    connect(m_bridge, &AudioBridge::Error, this, &AudioBridgeManager::onError,
            Qt::UniqueConnection);
    if (m_bridge->StartWithVBCable()) {
        writeLog(LogInfo, Tag, "bridge started successfully");
        return true;
    }
    writeLog(LogWarning, Tag, "StartWithVBCable failed");
    delete m_bridge;
    m_bridge = nullptr;
    return false;
}

void AudioBridgeManager::release()
{
    std::lock_guard guard(m_mutex);
    if (ref_count_ <= 0) {
        writeLog(LogWarning, Tag, "release called but ref_count_=%d", ref_count_);
        return;
    }
    --ref_count_;
    writeLog(LogInfo, Tag, "release: ref_count_=%d", ref_count_);
    if (ref_count_ == 0 && m_bridge) {
        writeLog(LogInfo, Tag, "last reference released, stopping bridge");
        disconnect(m_bridge, nullptr, this, nullptr);
        m_bridge->Stop();
        delete m_bridge;
        m_bridge = nullptr;
    }
}

int AudioBridgeManager::refCount() const
{
    std::lock_guard guard(m_mutex);
    return ref_count_;
}

void AudioBridgeManager::onDeviceLost()
{
    writeLog(LogWarning, Tag, "device lost, notifying all listeners");
    emit deviceLost();
}

void AudioBridgeManager::onError(const QString& msg)
{
    writeLog(LogWarning, Tag, "error: %s", msg.toUtf8().constData());
    emit error(msg);
}

}
