#include "audio/playback/FollowDefaultOutput.h"

#include "audio/devices/AudioDeviceWatcher.h"

#include <QAudioOutput>

void followDefaultOutput(QAudioOutput* output)
{
    AudioDeviceWatcher::whenMade(output, [output](AudioDeviceWatcher* watcher) {
        const auto follow = [output, watcher] {
            output->setDevice(watcher->defaultOutputDevice());
        };
        // An output made before the first probe has answered holds the default of its making,
        // which the user may have changed since; the first answer announces no change.
        if (watcher->isInitialOutputPending())
            QObject::connect(watcher, &AudioDeviceWatcher::initialOutputReady, output, follow,
                             Qt::SingleShotConnection);
        QObject::connect(watcher, &AudioDeviceWatcher::defaultOutputChanged, output, follow);
    });
}
