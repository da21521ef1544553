#pragma once

#include <chrono>

namespace lumiaro {

/// The waits of the voice features. Tests shorten them.
struct VoiceTimings {
    /// Device changes are merged for this long after the first one…
    std::chrono::milliseconds rebuildWindow{2000};
    /// …and no single wait for more is longer than this.
    std::chrono::milliseconds rebuildMaxWait{900};
    /// A call whose voice socket has not connected this long after dialling cannot connect.
    std::chrono::milliseconds callConnect{8000};
    /// The voice socket stays open this long after a hang-up, for the reply's last packets.
    std::chrono::milliseconds socketGrace{3000};
    /// With energy gone, the call ends at the latest this long after the last line was queued.
    std::chrono::milliseconds energyHangup{10000};
    /// Between two queued speech files.
    std::chrono::milliseconds ttsGap{100};
    /// The low-volume hint is shown at most once in this time.
    std::chrono::milliseconds lowVolumeHintInterval{180000};
};

}
