/*
 * Answers device questions by passing each on to the shared `AudioDeviceWatcher`, and repeats the
 * watcher's two announcements as its own signals. Queries go through `instance()`, while the
 * signals are hooked up inside `whenMade`, so constructing this object does not itself ask for the
 * watcher.
 */
#include "audio/devices/WatchedAudioDevices.h"

#include "audio/devices/AudioDeviceWatcher.h"

WatchedAudioDevices* WatchedAudioDevices::install(QObject* owner)
{
    auto* devices = new WatchedAudioDevices(owner);
    DefaultAudioDevices::setProcess(devices);
    return devices;
}

WatchedAudioDevices::WatchedAudioDevices(QObject* parent)
    : DefaultAudioDevices(parent)
{
    AudioDeviceWatcher::whenMade(this, [this](AudioDeviceWatcher* watcher) {
        // Signal to signal: this object is the receiver, so Qt drops both connections when it is
        // destroyed.
        connect(watcher, &AudioDeviceWatcher::initialOutputReady, this,
                &DefaultAudioDevices::initialOutputReady);
        connect(watcher, &AudioDeviceWatcher::defaultOutputChanged, this,
                &DefaultAudioDevices::defaultOutputChanged);
    });
}

WatchedAudioDevices::~WatchedAudioDevices()
{
    // Capturers made after this must not be handed devices that are gone.
    if (DefaultAudioDevices::process() == this)
        DefaultAudioDevices::setProcess(nullptr);
}

QAudioDevice WatchedAudioDevices::defaultInputDevice() const
{
    return AudioDeviceWatcher::instance()->defaultInputDevice();
}

QAudioDevice WatchedAudioDevices::defaultOutputDevice() const
{
    return AudioDeviceWatcher::instance()->defaultOutputDevice();
}
