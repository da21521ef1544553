#pragma once

#include "audio/devices/AudioOutputProbe.h"

/// The sound output as the process's one device watcher knows it. The watcher is reached only
/// when a question is asked (`AudioDeviceWatcher::instance`), so that handing this down at
/// start-up loads nothing of the system's sound.
class ProcessAudioOutput final : public AudioOutputProbe {
public:
    bool probing() const override;
    bool missing() const override;
    QMetaObject::Connection whenAnswered(const QObject* context,
                                         std::function<void()> answered) override;
};
