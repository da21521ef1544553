#pragma once

namespace test {

/// Puts the private desktop's sound server back as the first call found it: the modules that a
/// case loaded go, those it unloaded come back, and "speakers" and "microphone" are the defaults
/// again. For programs whose cases add devices or switch the defaults and run in one process:
///
///     const test::BetweenTests freshSoundServer{test::restoreSoundServer};
void restoreSoundServer();

}
