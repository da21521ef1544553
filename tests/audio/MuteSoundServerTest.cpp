/*
 * Checks that listing the outputs and starting the default output watch both give up with a
 * timeout when the sound server accepts a connection but stays silent. A local socket that nobody
 * reads plays the server, and PULSE_SERVER points the sound library to it for the length of the
 * test.
 */
#include "platform/AudioDevices.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

/// Longer than the device services wait for a server to answer; shorter than the sound library's
/// own limit.
constexpr auto kPatience = 15s;

/// A sound server that takes connections and never answers them, named by PULSE_SERVER while it
/// lives.
class MuteSoundServer {
public:
    // The old PULSE_SERVER value is saved before the body replaces it, and the destructor puts it
    // back for later tests.
    MuteSoundServer()
        : m_desktops(qgetenv("PULSE_SERVER"))
    {
        const QByteArray path = (m_folder.path() + QStringLiteral("/native")).toUtf8();
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the structure is zeroed, so the path
        // stays terminated.
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        // Listening is enough for clients to connect: the system queues them without an accept(),
        // and so they wait for an answer that does not come.
        m_listening = ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                      && ::listen(m_socket, 8) == 0;
        qputenv("PULSE_SERVER", "unix:" + path);
    }
    ~MuteSoundServer()
    {
        qputenv("PULSE_SERVER", m_desktops);
        ::close(m_socket);
    }
    MuteSoundServer(const MuteSoundServer&) = delete;
    MuteSoundServer& operator=(const MuteSoundServer&) = delete;

    bool listening() const { return m_listening; }

private:
    QByteArray m_desktops;
    QTemporaryDir m_folder;
    int m_socket = -1;
    bool m_listening = false;
};

}

TEST(MuteSoundServer, TheDeviceServicesGiveUpOnAServerThatNeverAnswers)
{
    // Declared before the futures, so it is destroyed after them. A future from std::async waits
    // for its thread when destroyed, which keeps the socket and the variable in place while a call
    // still runs.
    const MuteSoundServer server;
    ASSERT_TRUE(server.listening());

    // Runs on its own thread so that the test can time the call. An unexpected success returns a
    // text of its own, which then appears in the failed comparison.
    auto outputs = std::async(std::launch::async, [] {
        std::string error;
        const bool none = platform::activeAudioOutputs(&error).empty();
        return none ? error : std::string("outputs listed");
    });
    auto watch = std::async(std::launch::async, [] {
        std::string error;
        const bool none = !platform::DefaultOutputWatch::start([](const std::string&) {}, &error);
        return none ? error : std::string("watch started");
    });

    ASSERT_EQ(outputs.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(outputs.get(), "cannot reach the sound server: Timeout");
    ASSERT_EQ(watch.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(watch.get(), "cannot reach the sound server: Timeout");
}
