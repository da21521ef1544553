/*
 * Connects to the PulseAudio server through a loop thread of its own and turns the library's
 * asynchronous calls into blocking ones. `connect` starts the loop and sleeps until the context is
 * ready, has failed or an `Alarm` rings; `await` sleeps the same way on one operation. Sleepers
 * and callbacks share the loop's lock: waiting releases it, a callback signals, and the sleeper
 * checks the state again.
 */
#include "platform/linux/AudioDevicesPulse.h"

#include <chrono>

namespace platform::pulse {

namespace {

/// How long a server that accepted the connection may take to answer it before it counts as
/// unreachable.
constexpr auto kConnectTimeout = std::chrono::seconds(5);

/// Rings once, on the loop thread, when its time has come; ends with the loop locked.
class Alarm {
public:
    Alarm(pa_threaded_mainloop* loop, std::chrono::microseconds after)
        : m_loop(loop)
        , m_api(pa_threaded_mainloop_get_api(loop))
    {
        // The timer takes a point in wall-clock time, not a span, so the delay is added to the
        // present time: 5 s adds 5,000,000 µs.
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(after.count()));
        m_event = m_api->time_new(m_api, &when, &Alarm::onTime, this);
    }
    ~Alarm() { m_api->time_free(m_event); }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    bool rang() const { return m_rang; }

private:
    static void onTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto* alarm = static_cast<Alarm*>(self);
        alarm->m_rang = true;
        pa_threaded_mainloop_signal(alarm->m_loop, 0);
    }

    pa_threaded_mainloop* m_loop;
    pa_mainloop_api* m_api;
    pa_time_event* m_event = nullptr;
    bool m_rang = false;
};

}

std::unique_ptr<Session> Session::connect(const char* clientName, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    // Declared before the lock and the alarm, so that an early return frees the alarm while still
    // locked, then unlocks, and only then destroys the session, which stops the loop.
    std::unique_ptr<Session> session(new Session);
    session->m_loop = pa_threaded_mainloop_new();
    if (!session->m_loop)
        return fail("cannot create the sound server loop");
    session->m_context = pa_context_new(pa_threaded_mainloop_get_api(session->m_loop), clientName);
    if (!session->m_context)
        return fail("cannot create a sound server context");
    pa_context_set_state_callback(session->m_context, &Session::onContextState, session.get());
    if (pa_threaded_mainloop_start(session->m_loop) < 0)
        return fail("cannot start the sound server loop");

    Locked locked(*session);
    if (pa_context_connect(session->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail("cannot reach the sound server: " + session->lastError());
    const Alarm alarm(session->m_loop, kConnectTimeout);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(session->m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return fail("cannot reach the sound server: " + session->lastError());
        if (alarm.rang())
            return fail(std::string("cannot reach the sound server: ")
                        + pa_strerror(PA_ERR_TIMEOUT));
        session->wait();
    }
    // Set while still locked. Until here a failure goes back through `error`; from here on it
    // counts as a loss and reaches `m_lost`.
    session->m_ready = true;
    return session;
}

Session::~Session()
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    if (m_context) {
        // Cleared first, or the disconnect below would be taken for a lost connection.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop) {
        // Stopping joins the loop thread, which needs the lock to finish; holding it here would
        // deadlock.
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
}

bool Session::await(pa_operation* operation)
{
    if (!operation)
        return false;
    // Operations without a callback of their own wake the waiter here.
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<Session*>(self)->wake(); }, this);
    pa_operation_state_t state;
    // Any callback may signal the loop, so a wake-up alone doesn't mean this operation has ended.
    while ((state = pa_operation_get_state(operation)) == PA_OPERATION_RUNNING)
        wait();
    pa_operation_unref(operation);
    return state == PA_OPERATION_DONE && isConnected();
}

bool Session::isConnected() const
{
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

std::string Session::lastError() const
{
    return pa_strerror(pa_context_errno(m_context));
}

void Session::onContextState(pa_context* context, void* self)
{
    auto* session = static_cast<Session*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (session->m_ready && !PA_CONTEXT_IS_GOOD(state)) {
        // Cleared before the call, so a further bad state doesn't tell of the same loss twice.
        session->m_ready = false;
        if (session->m_lost)
            session->m_lost();
    }
    session->wake();
}

}
