#include "audio/devices/ProcessAudioOutput.h"

#include "audio/devices/AudioDeviceWatcher.h"

bool ProcessAudioOutput::probing() const
{
    return AudioDeviceWatcher::instance()->isInitialOutputPending();
}

bool ProcessAudioOutput::missing() const
{
    return AudioDeviceWatcher::instance()->defaultOutputDevice().isNull();
}

QMetaObject::Connection ProcessAudioOutput::whenAnswered(const QObject* context,
                                                         std::function<void()> answered)
{
    return QObject::connect(AudioDeviceWatcher::instance(), &AudioDeviceWatcher::initialOutputReady,
                            context, std::move(answered));
}
