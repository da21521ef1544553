#include "audio/devices/AudioDeviceWatcher.h"
#include "support/BetweenTests.h"
#include "support/desktop/RealPointer.h"
#include "support/desktop/SoundServerReset.h"

namespace {

// Each case starts on the desktop as a new one is: the microphone that a case took away is back
// and the device watcher sees it from its first probe, and the pointer rests in the middle of the
// screen rather than over a button of the last case's window, where the next window opens.
const test::BetweenTests freshDesktop{[] {
    test::restoreSoundServer();
    AudioDeviceWatcher::resetForTests();
    RealPointer::returnToStart();
}};

}
