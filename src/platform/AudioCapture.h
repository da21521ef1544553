#pragma once

#include "platform/AudioFormat.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// One capture or render endpoint as the sound system describes it.
struct AudioCaptureEndpoint {
    /// The id by which the endpoint is opened; stable while the device exists.
    std::string id;
    /// The name the user sees.
    std::string name;
    /// The name of the physical device the endpoint belongs to; empty when the system gives none.
    std::string adapter;
    /// The system runs its own echo canceller on this input.
    bool echoCancelling = false;
    /// The rate and channels the device itself runs at.
    int mixRate = 0;
    int mixChannels = 0;
};

/// A stream of audio recorded from an input, or from what an output plays ("loopback"). The
/// system delivers it on a thread of its own; the owner waits for packets and takes them. The
/// stream stays on the endpoint it was opened on: when that endpoint goes away or the sound system
/// ends, the stream breaks and says why.
class AudioCapture {
public:
    enum class Direction { Input, Output };
    enum class Kind {
        /// Records an input.
        Input,
        /// Records what an output plays, in the output's own layout (32-bit float samples).
        Loopback,
    };

    struct Request {
        Kind kind = Kind::Input;
        /// An input id for `Input`, an output id for `Loopback`; empty for the system default.
        std::string endpoint;
        /// The layout wanted; the system converts to it. Invalid: the endpoint's own.
        AudioFormat format;
        /// Marks the stream as the microphone of a call, for the system's call processing.
        bool communications = false;
        /// How much audio the system gathers before it hands a packet over.
        std::chrono::milliseconds packet{10};
    };

    struct Packet {
        std::vector<std::byte> data;
        /// The system had no audio for this stretch; `data` holds zeros of its length.
        bool silent = false;
        /// Audio was lost just before this packet.
        bool discontinuity = false;
    };

    enum class Wait { Data, Woken, TimedOut, Broken };

    /// Opens and starts the stream; blocks until it runs or has failed. On failure `error`, when
    /// given, says why.
    static std::unique_ptr<AudioCapture> open(const Request& request, std::string* error = nullptr);

    /// The endpoint with `id` (empty: the system default of that direction); empty when there is
    /// none or the sound system cannot be reached. What an output plays is no input.
    static std::optional<AudioCaptureEndpoint> findEndpoint(Direction direction,
                                                            const std::string& id);

    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    /// The layout of the packets.
    const AudioFormat& format() const;
    /// The endpoint that is recorded: for a loopback, the output whose sound it records.
    const AudioCaptureEndpoint& endpoint() const;

    /// Returns at once when a packet is waiting; otherwise waits up to `timeout` for one, for
    /// `wake` or for the stream to break. A wake is kept until a wait sees it.
    Wait wait(std::chrono::milliseconds timeout);
    /// Safe from any thread.
    void wake();
    /// The oldest waiting packet; false when none waits.
    bool takePacket(Packet& packet);
    /// Runs on the system's thread each time a packet arrives, until the capture is destroyed:
    /// for owners that take packets on a thread that does not wait. It must return quickly.
    void setArrived(std::function<void()> arrived);
    /// Why the stream broke; empty while it runs.
    std::string brokenReason() const;

    struct State;

private:
    explicit AudioCapture(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

}
