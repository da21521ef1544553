#pragma once

#include "audio/capture/DefaultAudioDevices.h"

/// The capturers' devices as the process's one device watcher has cached them, with its
/// announcements of the first answer and of each new default output. Like the watcher's own
/// users, asking for a device reaches the watcher only then (`AudioDeviceWatcher::instance`), and
/// the announcements follow it from the moment it is made.
class WatchedAudioDevices final : public DefaultAudioDevices {
    Q_OBJECT
public:
    /// Makes the devices, a child of `owner`, and hands them to every capturer made from now on
    /// (`DefaultAudioDevices::setProcess`) until `owner` goes.
    static WatchedAudioDevices* install(QObject* owner);

    explicit WatchedAudioDevices(QObject* parent = nullptr);
    ~WatchedAudioDevices() override;

    QAudioDevice defaultInputDevice() const override;
    QAudioDevice defaultOutputDevice() const override;
};
