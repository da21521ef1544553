/*
 * Records an input, or what an output plays, through the PulseAudio client library.
 * AudioCapture::open() connects, looks the device up, starts a record stream and returns once it
 * runs. From then on the library's event thread calls State::drain(), which queues packets, while
 * the owner collects them with wait() and takePacket(). The loop lock guards the PulseAudio
 * objects; State::lock guards the queue and flags shared with the owner. The event thread takes
 * State::lock while it holds the loop lock, so code holding State::lock must not ask for the loop
 * lock.
 */
#include "platform/AudioCapture.h"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace platform {

namespace {

using namespace std::chrono_literals;

/// How long a connection, a query or the start of a stream may take before it counts as failed.
constexpr auto kServerTimeout = 5s;
/// Packets kept for an owner that does not take them, before the oldest go.
constexpr std::size_t kMaxWaitingPackets = 1000;
constexpr const char* kProgramName = "Lumiaro";

// A value outside the enum gives PA_SAMPLE_INVALID, which open() turns down through
// pa_sample_spec_valid().
pa_sample_format_t pulseSample(SampleType type)
{
    switch (type) {
    case SampleType::UInt8:
        return PA_SAMPLE_U8;
    case SampleType::Int16:
        return PA_SAMPLE_S16LE;
    case SampleType::Int32:
        return PA_SAMPLE_S32LE;
    case SampleType::Float32:
        return PA_SAMPLE_FLOAT32LE;
    }
    return PA_SAMPLE_INVALID;
}

std::string property(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : "";
}

std::string adapterOf(const pa_proplist* properties)
{
    std::string adapter = property(properties, "alsa.card_name");
    if (adapter.empty())
        adapter = property(properties, PA_PROP_DEVICE_PRODUCT_NAME);
    return adapter;
}

/// A private connection to the sound server with its own event thread. Every member except the
/// constructor's result must be used with the loop locked (`Locked`).
class PulseConnection {
public:
    // The order matters. Stopping the loop joins its thread, so the context can then be taken down
    // without the lock, and the loop goes last because the context uses its event API. This must
    // happen with the loop unlocked and not on the event thread. The null checks cover a
    // connection whose start() failed halfway.
    ~PulseConnection()
    {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
    }

    /// Connected, or empty with `error` set.
    static std::unique_ptr<PulseConnection> connect(std::string& error)
    {
        std::unique_ptr<PulseConnection> connection(new PulseConnection);
        if (!connection->start(error))
            return nullptr;
        return connection;
    }

    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }

    /// Waits, with the loop locked, until `done` holds or the timeout passes; false on time-out.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        // Waiting on the loop has no time limit of its own, so a timer sets `rang` and signals.
        struct Alarm {
            pa_threaded_mainloop* loop;
            bool rang = false;
        } alarm{m_loop};
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when),
                       static_cast<pa_usec_t>(
                           std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()));
        pa_time_event* event = api->time_new(
            api, &when,
            [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
                auto* a = static_cast<Alarm*>(data);
                a->rang = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &alarm);
        // A signal only says that something may have changed, so the condition is tested after
        // each wake. The wait releases the loop lock, which lets the event thread run callbacks.
        while (!done() && !alarm.rang)
            pa_threaded_mainloop_wait(m_loop);
        // Freed before `alarm` leaves scope, because the timer holds its address. `done` is asked
        // once more, so a result that came together with the alarm still counts.
        api->time_free(event);
        return done();
    }

    /// Runs an introspection call whose callbacks fill a result, and waits for it.
    bool finish(pa_operation* operation)
    {
        if (!operation)
            return false;
        // The callbacks that fill results do not signal, so this one wakes waitFor() when the
        // operation is over.
        pa_operation_set_state_callback(
            operation,
            [](pa_operation*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            m_loop);
        const bool done = waitFor(
            [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
            kServerTimeout);
        // After a time-out the result callback must not run any more: it would write into a result
        // on the caller's stack that may be gone by then.
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

    std::string lastError() const { return pa_strerror(pa_context_errno(m_context)); }

    class Locked {
    public:
        explicit Locked(pa_threaded_mainloop* loop)
            : m_loop(loop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

private:
    PulseConnection() = default;

    bool start(std::string& error)
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) {
            error = "sound server loop could not be made";
            return false;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), kProgramName);
        if (!m_context) {
            error = "sound server context could not be made";
            return false;
        }
        // While connecting, state changes only wake waitFor(). open() later replaces this callback
        // with one that also reports a lost server.
        pa_context_set_state_callback(
            m_context,
            [](pa_context*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            m_loop);
        // Done before the thread starts, so no lock is needed yet. NOAUTOSPAWN keeps the library
        // from launching a sound server when none runs.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            error = "sound server unreachable: " + lastError();
            return false;
        }
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            error = "sound server thread could not start";
            return false;
        }
        Locked locked(m_loop);
        // Settled means ready or failed, so a refused connection ends the wait at once instead of
        // after 5 s.
        const auto settled = [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        waitFor(settled, kServerTimeout);
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
            error = "sound server unreachable: " + lastError();
            return false;
        }
        return true;
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

/// What the sound server says of one source or sink, read with the loop locked.
struct DeviceFacts {
    bool found = false;
    AudioCaptureEndpoint endpoint;
    pa_sample_spec spec{};
    std::string monitorSource;
};

std::string defaultName(PulseConnection& connection, AudioCapture::Direction direction)
{
    // The callback gets one pointer, so the direction travels in the same pair that brings the
    // name back. The name stays empty when the server has no default or does not answer, and
    // describe() then reports nothing found.
    std::pair<AudioCapture::Direction, std::string> result{direction, {}};
    connection.finish(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* r = static_cast<std::pair<AudioCapture::Direction, std::string>*>(data);
            if (!info)
                return;
            const char* name = r->first == AudioCapture::Direction::Input
                                   ? info->default_source_name
                                   : info->default_sink_name;
            if (name)
                r->second = name;
        },
        &result));
    return result.second;
}

/// What a source and a sink tell alike of themselves.
template <class Info>
void takeSharedFacts(DeviceFacts& facts, const Info& info)
{
    facts.found = true;
    facts.endpoint.id = info.name;
    facts.endpoint.name = info.description ? info.description : info.name;
    facts.endpoint.adapter = adapterOf(info.proplist);
    facts.spec = info.sample_spec;
    facts.endpoint.mixRate = static_cast<int>(info.sample_spec.rate);
    facts.endpoint.mixChannels = info.sample_spec.channels;
}

DeviceFacts describe(PulseConnection& connection, AudioCapture::Direction direction,
                     const std::string& wanted)
{
    const std::string name = wanted.empty() ? defaultName(connection, direction) : wanted;
    DeviceFacts facts;
    if (name.empty())
        return facts;
    if (direction == AudioCapture::Direction::Input) {
        connection.finish(pa_context_get_source_info_by_name(
            connection.context(), name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                // The callback runs once with the device and once more to close the list. An
                // unknown name brings only the closing call, so `found` stays false.
                if (eol || !info)
                    return;
                auto* f = static_cast<DeviceFacts*>(data);
                takeSharedFacts(*f, *info);
                f->endpoint.echoCancelling =
                    property(info->proplist, PA_PROP_DEVICE_INTENDED_ROLES).find("phone")
                    != std::string::npos;
                // What an output plays is recorded as a loopback, never as an input.
                f->found = info->monitor_of_sink == PA_INVALID_INDEX;
            },
            &facts));
    } else {
        connection.finish(pa_context_get_sink_info_by_name(
            connection.context(), name.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                if (eol || !info)
                    return;
                auto* f = static_cast<DeviceFacts*>(data);
                takeSharedFacts(*f, *info);
                f->monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
            },
            &facts));
    }
    return facts;
}

}

struct AudioCapture::State {
    std::unique_ptr<PulseConnection> connection;
    pa_stream* stream = nullptr;
    AudioFormat format;
    AudioCaptureEndpoint endpoint;

    // Guards the queue, the flags, `broken` and `arrived`. format and endpoint are set in open()
    // before the capture is handed out and only read afterwards, so they need no lock.
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Packet> packets;
    bool woken = false;
    bool lostAudio = false;
    std::string broken;
    std::function<void()> arrived;

    ~State()
    {
        if (!connection)
            return;
        {
            PulseConnection::Locked locked(connection->loop());
            if (stream) {
                // The callbacks go before the disconnect, which changes the stream's state and
                // would otherwise call back into this object while it is being destroyed.
                pa_stream_set_read_callback(stream, nullptr, nullptr);
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_set_overflow_callback(stream, nullptr, nullptr);
                pa_context_set_state_callback(connection->context(), nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
            }
        }
        // Outside the block above, because the connection's destructor joins the event thread,
        // which needs the loop lock to finish.
        connection.reset();
    }

    // Keeps the first reason, since losing the server can end the stream as well and bring a
    // second one.
    void breakWith(const std::string& reason)
    {
        {
            std::lock_guard guard(lock);
            if (broken.empty())
                broken = reason;
        }
        changed.notify_all();
    }

    void push(Packet packet)
    {
        // Copied under the lock and called without it, so that `arrived` may itself call
        // takePacket() or setArrived(). From drain() it runs on the event thread with the loop
        // locked.
        std::function<void()> notify;
        {
            std::lock_guard guard(lock);
            notify = arrived;
            // An overflow noted since the last packet marks this one, and the exchange clears the
            // flag so that one loss is not reported twice.
            packet.discontinuity = std::exchange(lostAudio, false) || packet.discontinuity;
            // With 1000 packets waiting, the next one pushes out the oldest, so the queue stays at
            // 1000 when no one collects.
            if (packets.size() >= kMaxWaitingPackets) {
                packets.pop_front();
                lostAudio = true;
            }
            packets.push_back(std::move(packet));
        }
        changed.notify_all();
        if (notify)
            notify();
    }

    /// On the server thread: moves every fragment the server holds into packets.
    void drain()
    {
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                breakWith(std::string("capture read failed: ")
                          + pa_strerror(pa_context_errno(connection->context())));
                return;
            }
            // Zero bytes mean that nothing is buffered, and then there is no fragment to drop.
            if (bytes == 0)
                return;
            Packet packet;
            const auto* begin = static_cast<const std::byte*>(data);
            // Null data with a length is a hole in the stream. The packet gets that many zero
            // bytes and is marked silent, so it still covers its stretch of time.
            if (data)
                packet.data.assign(begin, begin + bytes);
            else
                packet.data.assign(bytes, std::byte{0});
            packet.silent = data == nullptr;
            // `data` is no longer valid after the drop, so the bytes are copied first.
            pa_stream_drop(stream);
            push(std::move(packet));
        }
    }
};

AudioCapture::AudioCapture(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

AudioCapture::~AudioCapture() = default;

// Waits for the server up to four times, for the connection, the default name, the device and the
// stream, so at 5 s each it can block for about 20 s.
std::unique_ptr<AudioCapture> AudioCapture::open(const Request& request, std::string* error)
{
    std::string reason;
    auto fail = [&](std::string text) {
        if (error)
            *error = std::move(text);
        return nullptr;
    };
    auto state = std::make_unique<State>();
    state->connection = PulseConnection::connect(reason);
    if (!state->connection)
        return fail(reason);
    PulseConnection& connection = *state->connection;
    // Declared after `state`, so that an early return releases the lock first. The destructor of
    // State takes the lock itself and then joins the event thread.
    PulseConnection::Locked locked(connection.loop());

    const Direction direction = request.kind == Kind::Input ? Direction::Input : Direction::Output;
    const DeviceFacts facts = describe(connection, direction, request.endpoint);
    if (!facts.found)
        return fail(request.endpoint.empty() ? "no default device"
                                             : "no such device: " + request.endpoint);
    state->endpoint = facts.endpoint;
    AudioFormat format = request.format;
    // Without a valid requested format the device's own rate and channel count are used: an input
    // at 48000 Hz stereo is recorded as 48000 Hz stereo Int16.
    if (!format.isValid())
        format = {static_cast<int>(facts.spec.rate), facts.spec.channels,
                  request.kind == Kind::Loopback ? SampleType::Float32 : SampleType::Int16};
    state->format = format;
    const pa_sample_spec spec{pulseSample(format.sample), static_cast<uint32_t>(format.sampleRate),
                              static_cast<uint8_t>(format.channels)};
    if (!pa_sample_spec_valid(&spec))
        return fail("unsupported sample format");

    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE,
                     request.communications
                         ? "phone"
                         : (request.kind == Kind::Loopback ? "production" : "music"));
    state->stream = pa_stream_new_with_proplist(
        connection.context(), request.kind == Kind::Loopback ? "Loopback" : "Capture", &spec,
        nullptr, properties);
    pa_proplist_free(properties);
    if (!state->stream)
        return fail("capture stream could not be made: " + connection.lastError());

    // The callbacks hold this plain pointer. It stays valid because moving the unique_ptr at the
    // end does not move the State itself, and ~State() removes the callbacks first.
    State* raw = state.get();
    pa_stream_set_state_callback(
        raw->stream,
        [](pa_stream* stream, void* data) {
            auto* s = static_cast<State*>(data);
            const pa_stream_state_t now = pa_stream_get_state(stream);
            if (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED)
                s->breakWith(std::string("capture stream ended: ")
                             + pa_strerror(pa_context_errno(s->connection->context())));
            pa_threaded_mainloop_signal(s->connection->loop(), 0);
        },
        raw);
    pa_context_set_state_callback(
        connection.context(),
        [](pa_context* context, void* data) {
            auto* s = static_cast<State*>(data);
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                s->breakWith(std::string("sound server lost: ")
                             + pa_strerror(pa_context_errno(context)));
            pa_threaded_mainloop_signal(s->connection->loop(), 0);
        },
        raw);
    pa_stream_set_read_callback(
        raw->stream,
        [](pa_stream*, std::size_t, void* data) { static_cast<State*>(data)->drain(); }, raw);
    pa_stream_set_overflow_callback(
        raw->stream,
        [](pa_stream*, void* data) {
            auto* s = static_cast<State*>(data);
            std::lock_guard guard(s->lock);
            s->lostAudio = true;
        },
        raw);

    pa_buffer_attr buffer{};
    // The largest value leaves the buffer limit to the server. fragsize is the packet length in
    // bytes: 10 ms at 48000 Hz with two Int16 channels is 480 frames of 4 bytes, 1920 bytes.
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(
        static_cast<pa_usec_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(request.packet).count()),
        &spec));
    const std::string source =
        request.kind == Kind::Loopback ? facts.monitorSource : facts.endpoint.id;
    // ADJUST_LATENCY has the server tune the device's latency toward fragsize. DONT_MOVE keeps the
    // stream on its device, so endpoint() goes on naming the right one.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(raw->stream, source.c_str(), &buffer, flags) < 0)
        return fail("capture stream could not connect: " + connection.lastError());
    const bool settled = connection.waitFor(
        [raw] {
            const pa_stream_state_t now = pa_stream_get_state(raw->stream);
            return now == PA_STREAM_READY || !PA_STREAM_IS_GOOD(now);
        },
        kServerTimeout);
    if (!settled)
        return fail("capture stream did not start in time");
    if (pa_stream_get_state(raw->stream) != PA_STREAM_READY)
        return fail("capture stream failed: " + connection.lastError());
    return std::unique_ptr<AudioCapture>(new AudioCapture(std::move(state)));
}

// An empty id stands for the default device. The query uses a connection of its own, closed again
// on return.
std::optional<AudioCaptureEndpoint> AudioCapture::findEndpoint(Direction direction,
                                                               const std::string& id)
{
    std::string error;
    auto connection = PulseConnection::connect(error);
    if (!connection)
        return std::nullopt;
    DeviceFacts facts;
    {
        // The lock ends with this block, before the connection's destructor stops the loop.
        PulseConnection::Locked locked(connection->loop());
        facts = describe(*connection, direction, id);
    }
    if (!facts.found)
        return std::nullopt;
    return facts.endpoint;
}

const AudioFormat& AudioCapture::format() const
{
    return m_state->format;
}

const AudioCaptureEndpoint& AudioCapture::endpoint() const
{
    return m_state->endpoint;
}

// Packets come first, so what was recorded before a break is still delivered. A wake() is used up
// when reported and stays pending while packets are left. A break is not cleared, so later calls
// report it again.
AudioCapture::Wait AudioCapture::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_state->lock);
    m_state->changed.wait_for(guard, timeout, [this] {
        return !m_state->packets.empty() || m_state->woken || !m_state->broken.empty();
    });
    if (!m_state->packets.empty())
        return Wait::Data;
    if (std::exchange(m_state->woken, false))
        return Wait::Woken;
    if (!m_state->broken.empty())
        return Wait::Broken;
    return Wait::TimedOut;
}

void AudioCapture::wake()
{
    {
        // The flag outlives the notification: a wake() that comes while nobody waits makes the
        // next wait() return at once.
        std::lock_guard guard(m_state->lock);
        m_state->woken = true;
    }
    m_state->changed.notify_all();
}

bool AudioCapture::takePacket(Packet& packet)
{
    std::lock_guard guard(m_state->lock);
    if (m_state->packets.empty())
        return false;
    packet = std::move(m_state->packets.front());
    m_state->packets.pop_front();
    return true;
}

// push() works on a copy, so a new function takes effect with the next packet pushed.
void AudioCapture::setArrived(std::function<void()> arrived)
{
    std::lock_guard guard(m_state->lock);
    m_state->arrived = std::move(arrived);
}

std::string AudioCapture::brokenReason() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->broken;
}

}
