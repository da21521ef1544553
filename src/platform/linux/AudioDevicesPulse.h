#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::pulse {

/// One connection to the sound server with a loop thread of its own. The server's callbacks run
/// on that thread with the loop locked; everything else takes the lock with `Locked`.
class Session {
public:
    /// Empty, with `error` set when given, when the server cannot be reached.
    static std::unique_ptr<Session> connect(const char* clientName, std::string* error);

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    /// Disconnects and ends the loop thread. Not from the loop thread.
    ~Session();

    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* loop() const { return m_loop; }
    /// With the loop locked: sleeps until a callback calls `wake`.
    void wait() { pa_threaded_mainloop_wait(m_loop); }
    void wake() { pa_threaded_mainloop_signal(m_loop, 0); }
    /// With the loop locked: runs `operation` to its end; false when it failed or the connection
    /// went meanwhile. Takes the reference.
    bool await(pa_operation* operation);
    bool isConnected() const;
    /// Runs on the loop thread when the connection is lost after it was made.
    void setLost(std::function<void()> lost) { m_lost = std::move(lost); }
    /// The text of the connection's last error.
    std::string lastError() const;

private:
    Session() = default;
    static void onContextState(pa_context* context, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
    std::function<void()> m_lost;
};

/// Holds the loop's lock for its scope.
class Locked {
public:
    explicit Locked(const Session& session)
        : m_loop(session.loop())
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

}
