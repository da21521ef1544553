#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform {

/// The format an output device mixes in, for logs.
struct AudioDeviceFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
};

/// How a playback stream ended without being closed.
enum class AudioPlaybackEnd {
    DeviceGone, ///< the output was removed
    ServerGone, ///< the sound system went away
    Failed, ///< anything else; the text says what
};

/// A stream of interleaved 32-bit float samples into one output device, which the sound system
/// converts to the device's own rate and channels. It pulls its samples from a source on a thread
/// of its own.
class AudioPlaybackStream {
public:
    struct Format {
        int sampleRate = 48000;
        int channels = 1;
        /// How much audio the system holds ahead of the device.
        std::chrono::milliseconds buffer{20};
    };
    /// Fills all of `samples` (whole frames), on the stream's thread; quickly, without blocking.
    using Source = std::function<void(std::span<float> samples)>;
    /// Runs at most once, on the stream's thread, when the stream ends by itself. The stream must
    /// not be destroyed from inside it.
    using Ended = std::function<void(AudioPlaybackEnd end, const std::string& reason)>;

    /// Returns once the stream plays, or empty with `error` (and `end`, when given) set: the
    /// output `outputId` does not exist, the system refused the stream or cannot be reached.
    static std::unique_ptr<AudioPlaybackStream> open(const std::string& outputId, Format format,
                                                     Source source, Ended ended,
                                                     std::string* error = nullptr,
                                                     AudioPlaybackEnd* end = nullptr);

    AudioPlaybackStream(const AudioPlaybackStream&) = delete;
    AudioPlaybackStream& operator=(const AudioPlaybackStream&) = delete;
    /// Stops playing; returns once neither callback runs any more. Not from either callback.
    ~AudioPlaybackStream();

    AudioDeviceFormat deviceFormat() const;
    /// Frames the system holds ahead of the device.
    unsigned bufferFrames() const;

    struct Impl;

private:
    explicit AudioPlaybackStream(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}
