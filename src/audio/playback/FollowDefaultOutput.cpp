#include "audio/playback/FollowDefaultOutput.h"

#include "audio/devices/AudioDeviceWatcher.h"

#include <QAudioOutput>

void followDefaultOutput(QAudioOutput* output)
{
    AudioDeviceWatcher::whenMade(output, [output](AudioDeviceWatcher* watcher) {
        QObject::connect(watcher, &AudioDeviceWatcher::defaultOutputChanged, output,
                         [output, watcher] { output->setDevice(watcher->defaultOutputDevice()); });
    });
}
