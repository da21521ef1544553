/*
 * Plays sound from a caller's `Source` on one named output through PulseAudio. `open` connects a
 * session, looks the output up, then creates the stream and waits until the server accepts it.
 * From then on the loop thread drives everything: the server asks for bytes, `onWrite` has the
 * source fill them, and a lost stream or server is told through `Ended`, at most once. `close`
 * detaches the callbacks before it takes the stream and the session down.
 */
#include "platform/AudioPlayback.h"

#include "platform/linux/AudioDevicesPulse.h"

#include <algorithm>
#include <utility>

namespace platform {

struct AudioPlaybackStream::Impl {
    std::unique_ptr<pulse::Session> session;
    pa_stream* stream = nullptr;
    pa_sample_spec spec{};
    Source source;
    Ended ended;
    AudioDeviceFormat device;
    bool deviceFound = false;
    // True only between the stream becoming ready and its loss. While it is false, `onState`
    // merely wakes the waiter in `open`.
    bool playing = false;
    bool endReported = false;

    // Runs on the loop thread with the loop locked, so `ended` must not destroy the stream from
    // inside the call: that would stop the loop from its own thread. A server loss can arrive both
    // through the stream's state and through the session; the flag, set before the call, lets only
    // the first through.
    void reportEnd(AudioPlaybackEnd end, const std::string& reason)
    {
        if (endReported)
            return;
        endReported = true;
        if (ended)
            ended(end, reason);
    }

    static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        if (eol == 0 && info) {
            impl->deviceFound = true;
            // The bits are those a sample takes up in memory: 16-bit samples give 2 * 8 = 16,
            // while 24-bit samples stored in 32-bit words give 32.
            impl->device = {static_cast<int>(info->sample_spec.rate), info->sample_spec.channels,
                            static_cast<int>(pa_sample_size(&info->sample_spec) * 8)};
        }
        impl->session->wake();
    }

    static void onState(pa_stream* stream, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (impl->playing && !PA_STREAM_IS_GOOD(state)) {
            impl->playing = false;
            const int code = pa_context_errno(impl->session->context());
            // A stream is killed when its output disappears, as it may not move to another one, so
            // that code counts as the device being gone.
            const AudioPlaybackEnd end =
                code == PA_ERR_KILLED || code == PA_ERR_NOENTITY ? AudioPlaybackEnd::DeviceGone
                : code == PA_ERR_CONNECTIONTERMINATED            ? AudioPlaybackEnd::ServerGone
                                                                 : AudioPlaybackEnd::Failed;
            impl->reportEnd(end, pa_strerror(code));
        }
        impl->session->wake();
    }

    // Fills the server's request piece by piece, as the library may lend a smaller buffer than
    // asked for. The source runs here with the loop locked, so a slow one holds up every other
    // callback and whoever waits for the lock.
    static void onWrite(pa_stream* stream, size_t bytes, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const size_t frame = pa_frame_size(&impl->spec);
        while (bytes >= frame) {
            void* data = nullptr;
            size_t size = bytes;
            if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) {
                impl->reportEnd(AudioPlaybackEnd::Failed,
                                pa_strerror(pa_context_errno(impl->session->context())));
                return;
            }
            // Only whole frames may be written. With stereo floats a frame is 8 bytes, so a buffer
            // of 4100 bytes is cut to 4096, which the source sees as 1024 floats.
            size -= size % frame;
            if (size == 0) {
                // A buffer that was begun has to be written or given back.
                pa_stream_cancel_write(stream);
                return;
            }
            impl->source(std::span<float>(static_cast<float*>(data), size / sizeof(float)));
            if (pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                impl->reportEnd(AudioPlaybackEnd::Failed,
                                pa_strerror(pa_context_errno(impl->session->context())));
                return;
            }
            // `size` may exceed what is left of the request; the minimum keeps the unsigned count
            // from wrapping around.
            bytes -= std::min(bytes, size);
        }
    }

    void close()
    {
        if (!session)
            return;
        {
            // The lock ends with this block, because destroying the session takes it again and
            // then joins the loop thread.
            pulse::Locked locked(*session);
            session->setLost({});
            if (stream) {
                // Detached before the disconnect, so closing on purpose isn't reported as an end.
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_set_write_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
                stream = nullptr;
            }
        }
        session.reset();
    }
};

AudioPlaybackStream::AudioPlaybackStream(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

AudioPlaybackStream::~AudioPlaybackStream()
{
    m_impl->close();
}

AudioDeviceFormat AudioPlaybackStream::deviceFormat() const
{
    return m_impl->device;
}

unsigned AudioPlaybackStream::bufferFrames() const
{
    pulse::Locked locked(*m_impl->session);
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_impl->stream);
    // The server may settle on another length than `open` asked for, so its own figure is read
    // back: 7680 bytes of stereo floats are 960 frames. Zero when the server's figures aren't to
    // be had.
    return attr ? static_cast<unsigned>(attr->tlength / pa_frame_size(&m_impl->spec)) : 0;
}

std::unique_ptr<AudioPlaybackStream> AudioPlaybackStream::open(const std::string& outputId,
                                                               Format format, Source source,
                                                               Ended ended, std::string* error,
                                                               AudioPlaybackEnd* end)
{
    auto fail = [&](AudioPlaybackEnd why, const std::string& text) {
        if (error)
            *error = text;
        if (end)
            *end = why;
        return nullptr;
    };
    // The callbacks keep the raw address of this object. It stays valid when the finished stream
    // takes over ownership, since only the pointer moves.
    auto impl = std::make_unique<Impl>();
    impl->spec = {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(format.sampleRate),
                  static_cast<uint8_t>(format.channels)};
    if (!source || !pa_sample_spec_valid(&impl->spec))
        return fail(AudioPlaybackEnd::Failed, "invalid stream format");
    impl->source = std::move(source);
    impl->ended = std::move(ended);
    std::string why;
    impl->session = pulse::Session::connect("Lumiaro playback", &why);
    if (!impl->session)
        return fail(AudioPlaybackEnd::ServerGone, why);

    auto failClosed = [&](AudioPlaybackEnd reason, const std::string& text) {
        impl->close();
        return fail(reason, text);
    };
    {
        pulse::Locked locked(*impl->session);
        pa_context* context = impl->session->context();
        if (!impl->session->await(pa_context_get_sink_info_by_name(context, outputId.c_str(),
                                                                   &Impl::onSinkInfo, impl.get()))
            || !impl->deviceFound) {
            // An unknown name fails the operation; that is the device being gone, not the server.
            if (!impl->session->isConnected())
                why = "the sound server went away";
            else
                why = "output not found: " + outputId;
        }
    }
    if (!impl->deviceFound)
        return failClosed(impl->session->isConnected() ? AudioPlaybackEnd::DeviceGone
                                                       : AudioPlaybackEnd::ServerGone,
                          why);

    {
        pulse::Locked locked(*impl->session);
        pa_context* context = impl->session->context();
        impl->stream = pa_stream_new(context, "Lumiaro voice", &impl->spec, nullptr);
        if (impl->stream) {
            // Both callbacks are in place before connecting, so neither the state change that ends
            // the wait below nor the first request for data is missed.
            pa_stream_set_state_callback(impl->stream, &Impl::onState, impl.get());
            pa_stream_set_write_callback(impl->stream, &Impl::onWrite, impl.get());
            // The count is scaled by 1000 because the library wants microseconds. A count of 20 at
            // 48000 Hz in stereo floats gives 20000 µs, 960 frames or 7680 bytes.
            const auto bytes = static_cast<uint32_t>(pa_usec_to_bytes(
                static_cast<pa_usec_t>(format.buffer.count()) * 1000, &impl->spec));
            // The largest unsigned value leaves a field to the server; only the target length is
            // chosen here.
            const pa_buffer_attr attr{static_cast<uint32_t>(-1), bytes, static_cast<uint32_t>(-1),
                                      static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
            // The first flag has the server fit the output's own latency to the target length; the
            // second ties the stream to the chosen output.
            const auto flags =
                static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
            if (pa_stream_connect_playback(impl->stream, outputId.c_str(), &attr, flags, nullptr,
                                           nullptr)
                == 0) {
                pa_stream_state_t state;
                while ((state = pa_stream_get_state(impl->stream)) == PA_STREAM_CREATING)
                    impl->session->wait();
                impl->playing = state == PA_STREAM_READY;
            }
        }
        if (impl->playing) {
            // Set under the same lock that saw the stream ready, so no loss can slip in between.
            impl->session->setLost([raw = impl.get()] {
                raw->playing = false;
                raw->reportEnd(AudioPlaybackEnd::ServerGone, "the sound server went away");
            });
        } else {
            why = "the sound server refused the stream: " + impl->session->lastError();
        }
    }
    if (!impl->playing)
        return failClosed(AudioPlaybackEnd::Failed, why);
    return std::unique_ptr<AudioPlaybackStream>(new AudioPlaybackStream(std::move(impl)));
}

}
