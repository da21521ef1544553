#include "audio/devices/AudioDeviceWatcher.h"
#include "support/BetweenTests.h"
#include "support/desktop/SoundServerReset.h"

namespace {

// The cases add outputs and switch the default; each starts on the desktop's own devices, with a
// device watcher whose first probe sees them.
const test::BetweenTests freshSound{[] {
    test::restoreSoundServer();
    AudioDeviceWatcher::resetForTests();
}};

}
