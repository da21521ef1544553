// The sender inside one process, with short limits where the protocol's would be slept through.

#include "Processes.h"
#include "pbz_stat_relay/HostCheck.h"
#include "pbz_stat_relay/PbzGameDataSender.h"
#include "platform/LocalPipe.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using lumiaro::pbz::PbzGameDataSender;
using lumiaro::pbz::SenderTiming;

std::string line(std::size_t bytes)
{
    std::string text(bytes - 1, 'x');
    return text + '\n';
}

/// Polls the sender's status until it contains `part`; whether it did within `timeoutMs`.
bool waitForStatus(const PbzGameDataSender& sender, const std::string& part, int timeoutMs)
{
    return test::waitUntil([&] { return sender.statusText().find(part) != std::string::npos; },
                           std::chrono::milliseconds(timeoutMs));
}

std::uint64_t sentCount(const PbzGameDataSender& sender)
{
    const std::string status = sender.statusText();
    return std::stoull(status.substr(status.find("sent=") + 5));
}

/// The sender's thread holds the slot while it looks at it, and a line that meets it there is
/// refused rather than waited for: a line that must be taken is offered until it is.
bool offerUntilTaken(PbzGameDataSender& sender, const std::string& bytes)
{
    for (int offers = 1000; offers > 0; --offers) {
        if (sender.publish(bytes))
            return true;
        QThread::msleep(1); // Offered again once the sender's thread let go.
    }
    return false;
}

/// Offers 64 KiB lines until one is taken and not sent while the sender stays connected: the
/// receiver's pipe is full and the sender's thread is blocked writing. `afterOffer` lets the
/// receiver take the connection. Whether it came to that within `tries` lines.
template <typename AfterOffer>
bool fillUntilBlocked(PbzGameDataSender& sender, int tries, AfterOffer afterOffer)
{
    for (int i = 0; i < tries; ++i) {
        const std::uint64_t before = sentCount(sender);
        if (!offerUntilTaken(sender, line(65536)))
            return false;
        afterOffer();
        QThread::msleep(200); // Time for a send, which a full pipe must not let through.
        if (sentCount(sender) == before && waitForStatus(sender, "connected=1", 0))
            return true;
    }
    return false;
}

/// A receiver that takes the connection and never reads, as a companion hung in a long task.
struct StalledReceiver {
    explicit StalledReceiver(const std::string& name)
    {
        platform::PipeError error = platform::PipeError::None;
        pipe = platform::PipeServer::create(name, error);
    }
    void acceptWithin(int timeoutMs)
    {
        test::waitUntil([&] { return pipe->accept() == platform::PipeError::None; },
                        std::chrono::milliseconds(timeoutMs));
    }
    std::optional<platform::PipeServer> pipe;
};

/// A receiver that reads everything it is sent on a thread of its own, once told to.
class ReadingReceiver {
public:
    ReadingReceiver(const std::string& name, bool reading)
        : m_reading(reading)
    {
        platform::PipeError error = platform::PipeError::None;
        m_pipe = platform::PipeServer::create(name, error);
        m_thread = std::thread([this] { serve(); });
    }
    ~ReadingReceiver()
    {
        m_stop = true;
        m_thread.join();
    }
    bool isListening() const { return m_pipe.has_value(); }
    void startReading() { m_reading = true; }
    /// Whether `bytes` arrived within `timeout`.
    bool received(const std::string& bytes, std::chrono::milliseconds timeout)
    {
        return test::waitUntil(
            [&] {
                std::lock_guard lock(m_mutex);
                return m_text.find(bytes) != std::string::npos;
            },
            timeout);
    }

private:
    void serve()
    {
        std::vector<char> chunk(65536);
        while (!m_stop && m_pipe) {
            std::size_t count = 0;
            if (m_pipe->accept() == platform::PipeError::None && m_reading
                && m_pipe->read(chunk, count) != platform::PipeError::None) {
                m_pipe->disconnect();
                count = 0;
            }
            if (count == 0) {
                std::this_thread::sleep_for(1ms); // Nothing came: looked at again soon.
                continue;
            }
            std::lock_guard lock(m_mutex);
            m_text.append(chunk.data(), count);
        }
    }

    std::optional<platform::PipeServer> m_pipe;
    std::atomic<bool> m_reading;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::string m_text;
    std::thread m_thread;
};

std::string numberedLine(int number)
{
    return "line " + std::to_string(number) + std::string(4000, '.') + '\n';
}

TEST(PbzGameDataSender, TakesOnlyWholeLinesIntoTheSlot)
{
    PbzGameDataSender sender;
    EXPECT_FALSE(sender.publish("x\n")) << "nothing runs yet";
    ASSERT_TRUE(sender.start("slot-rules"));
    const struct {
        std::string bytes;
        bool taken;
    } cases[] = {
        {"", false},          {"abc", false},
        {"a\nb\n", false},    {std::string("a\0b\n", 4), false},
        {line(65537), false}, {"\n", true},
        {line(65536), true},
    };
    for (const auto& [bytes, taken] : cases)
        EXPECT_EQ(taken ? offerUntilTaken(sender, bytes) : sender.publish(bytes), taken)
            << bytes.size() << " bytes";
    // No receiver listens, so the first taken line was replaced by the second.
    EXPECT_EQ(sender.statusText().substr(0, 40), "running=1 connected=0 sent=0 replaced=1 ");
    sender.close();
    EXPECT_FALSE(sender.publish("x\n"));
    EXPECT_EQ(sender.statusText().substr(0, 40), "running=0 connected=0 sent=0 replaced=1 ");
}

TEST(PbzGameDataSender, NeverSendsALineOlderThanItsLimit)
{
    const std::string name = "stale-line";
    SenderTiming timing;
    timing.staleAfter = 300ms;
    timing.retryAfter = 100ms;
    PbzGameDataSender sender(timing);
    ASSERT_TRUE(sender.start(name));
    ASSERT_TRUE(offerUntilTaken(sender, pbz_test::snapshotLine("stale", 1).toStdString()));
    QThread::msleep(500); // The line ages past its limit: its age is the input.

    pbz_test::ReceiverProcess receiver(QString::fromStdString(name));
    EXPECT_FALSE(receiver.nextLine(1500)) << "a stale line was sent";
    EXPECT_EQ(sender.statusText().substr(0, 29), "running=1 connected=0 sent=0 ");

    ASSERT_TRUE(offerUntilTaken(sender, pbz_test::snapshotLine("stale", 2).toStdString()));
    const auto fresh = receiver.nextLine(5000);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->contains("\"seq\":2"));
}

TEST(PbzGameDataSender, AWriteThatFindsNoRoomGivesUpAndCloseCutsOneShort)
{
    // With the protocol's time limit the write gives up on its own and the connection is dropped.
    {
        StalledReceiver stalled("stalled-short");
        ASSERT_TRUE(stalled.pipe);
        PbzGameDataSender sender;
        ASSERT_TRUE(sender.start("stalled-short"));
        bool gaveUp = false;
        for (int i = 0; i < 10 && !gaveUp; ++i) {
            ASSERT_TRUE(offerUntilTaken(sender, line(65536)));
            stalled.acceptWithin(100);
            gaveUp = waitForStatus(sender, "connected=0 sent=", 400)
                     && waitForStatus(sender, "winerror=1460", 0);
        }
        EXPECT_TRUE(gaveUp) << sender.statusText();
    }

    // With a long limit only close ends a pending write.
    StalledReceiver stalled("stalled-long");
    ASSERT_TRUE(stalled.pipe);
    SenderTiming timing;
    timing.writeTimeout = 60s;
    PbzGameDataSender sender(timing);
    ASSERT_TRUE(sender.start("stalled-long"));
    ASSERT_TRUE(fillUntilBlocked(sender, 10, [&] { stalled.acceptWithin(100); }))
        << "the pipe never filled: " << sender.statusText();
    sender.close();
    const std::string status = sender.statusText();
    EXPECT_EQ(status.substr(0, 21), "running=0 connected=0");
    EXPECT_NE(status.find("winerror=995"), std::string::npos) << status;
}

TEST(PbzGameDataSender, EveryPublishWakesTheSenderHoweverBusyItIs)
{
    // The thread sleeps far longer than any case waits, so only a publish's wake sends a line.
    constexpr auto kIdle = 120s;
    constexpr auto kPromptly = 10s;

    // A line published while the thread is blocked writing the one before goes once that write
    // ends.
    {
        SenderTiming timing;
        timing.idleWait = kIdle;
        timing.staleAfter = kIdle;
        timing.writeTimeout = kIdle;
        ReadingReceiver receiver("wake-blocked", false);
        ASSERT_TRUE(receiver.isListening());
        PbzGameDataSender sender(timing);
        ASSERT_TRUE(sender.start("wake-blocked"));
        ASSERT_TRUE(fillUntilBlocked(sender, 40, [] {}))
            << "the pipe never filled: " << sender.statusText();
        ASSERT_TRUE(offerUntilTaken(sender, numberedLine(1)));
        receiver.startReading();
        EXPECT_TRUE(receiver.received(numberedLine(1), kPromptly)) << sender.statusText();
    }

    // Publishes while a failed open holds sending back, then one after the hold: that one goes at
    // once, though the ones before it already woke the thread in vain.
    SenderTiming timing;
    timing.idleWait = kIdle;
    timing.staleAfter = kIdle;
    // Long beside the steps of the case, so that a stalled thread cannot let the hold run out
    // before the receiver listens.
    timing.retryAfter = 2000ms;
    PbzGameDataSender sender(timing);
    ASSERT_TRUE(sender.start("wake-after-hold"));
    ASSERT_TRUE(offerUntilTaken(sender, numberedLine(1)));
    ASSERT_TRUE(waitForStatus(sender, "winerror=2", 5000)) << sender.statusText();
    ASSERT_TRUE(offerUntilTaken(sender, numberedLine(2)));
    ASSERT_TRUE(offerUntilTaken(sender, numberedLine(3)));
    ReadingReceiver receiver("wake-after-hold", true);
    ASSERT_TRUE(receiver.isListening());
    QThread::msleep(2200); // The hold of the failed open runs out: its length is the input.
    ASSERT_TRUE(offerUntilTaken(sender, numberedLine(4)));
    EXPECT_TRUE(receiver.received(numberedLine(4), kPromptly)) << sender.statusText();
    EXPECT_EQ(sender.statusText().substr(0, 40), "running=1 connected=1 sent=1 replaced=3 ");
}

TEST(PbzGameDataSender, DefaultNameDerivesFromTheProfileFolderThenTheUser)
{
    // The SHA-256 of "abc" begins ba7816bf8f01.
    setenv("HOME", "abc", 1);
    setenv("USER", "someone", 1);
    EXPECT_EQ(lumiaro::pbz::defaultPipeName(), "PBZ-GameData-v1-ba7816bf8f01");
    unsetenv("HOME");
    setenv("USER", "abc", 1);
    EXPECT_EQ(lumiaro::pbz::defaultPipeName(), "PBZ-GameData-v1-ba7816bf8f01");
    unsetenv("USER");
    EXPECT_EQ(lumiaro::pbz::defaultPipeName(), "");
    PbzGameDataSender sender;
    EXPECT_FALSE(sender.start(lumiaro::pbz::defaultPipeName()));
}

TEST(HostCheck, DigestsWholeFilesAndNothingElse)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("abc");
    file.close();
    EXPECT_EQ(lumiaro::pbz::fileSha256Hex(file.fileName().toStdString()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(lumiaro::pbz::fileSha256Hex("/nonexistent/host"), "");
    EXPECT_FALSE(lumiaro::pbz::isExpectedHost("libnot-loaded.so", std::string(64, '0')));
}

}
