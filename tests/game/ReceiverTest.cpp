// The receiver in this process, fed by a writer in another.

#include "game/pbz/PbzGameDataReceiver.h"
#include "platform/LocalPipe.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

using lumiaro::PbzGameDataReceiver;
using lumiaro::PbzReceiverTiming;

QByteArray snapshot(qint64 seq, qint64 sampledAt = QDateTime::currentSecsSinceEpoch())
{
    const QJsonObject object{{"protocol", "pbz.game-data"},
                             {"version", 1},
                             {"type", "snapshot"},
                             {"game_id", "5"},
                             {"stream_id", "w"},
                             {"seq", seq},
                             {"sampled_at_s", sampledAt},
                             {"state", "ok"}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

/// A snapshot padded with an ignored key to exactly `bytes`, line feed included.
QByteArray paddedSnapshot(qsizetype bytes)
{
    QByteArray line = snapshot(1);
    line.insert(1, "\"pad\":\"\",");
    line.insert(8, QByteArray(bytes - line.size(), 'p'));
    return line;
}

/// Sends `bytes` from another process; gives what the writer saw of the connection afterwards.
QByteArray writeFromAnotherProcess(const QString& pipe, const QByteArray& bytes, int lingerMs)
{
    QProcess writer;
    writer.start(QStringLiteral(PBZ_PIPE_WRITER), {pipe, QString::number(lingerMs)});
    EXPECT_TRUE(writer.waitForStarted());
    writer.write(bytes);
    writer.closeWriteChannel();
    // The receiver runs on its own thread but delivers on this one, so keep the events flowing.
    while (!writer.waitForFinished(10))
        QCoreApplication::processEvents();
    return writer.readAllStandardOutput();
}

/// Whether `spy` has recorded a signal, or records one within `timeoutMs`.
bool receivedWithin(QSignalSpy& spy, int timeoutMs)
{
    return !spy.isEmpty() || spy.wait(timeoutMs);
}

struct RunningReceiver {
    explicit RunningReceiver(const QString& pipe,
                             PbzReceiverTiming timing = PbzReceiverTiming::system())
        : receiver(pipe, std::move(timing))
        , spy(&receiver, &PbzGameDataReceiver::pbzJsonReceived)
    {
        receiver.advanceGeneration();
        receiver.start();
    }
    PbzGameDataReceiver receiver;
    QSignalSpy spy;
};

TEST(PbzGameDataReceiver, TakesTheLongestLineAndDropsAWriterThatGoesPastIt)
{
    const struct {
        qsizetype bytes;
        bool delivered;
        const char* writerSaw;
    } cases[] = {
        {65536, true, "connected\nopen\n"},
        {65537, false, "connected\nclosed"},
    };
    for (const auto& [bytes, delivered, writerSaw] : cases) {
        RunningReceiver running(QStringLiteral("line-size"));
        const QByteArray output =
            writeFromAnotherProcess(QStringLiteral("line-size"), paddedSnapshot(bytes), 1000);
        EXPECT_TRUE(output.startsWith(writerSaw)) << bytes << ": " << output.toStdString();
        // A dropped line has nothing on its way; a delivered one may still be in the queue.
        if (delivered)
            EXPECT_TRUE(receivedWithin(running.spy, 5000)) << bytes;
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(running.spy.size(), delivered ? 1 : 0) << bytes;
    }
}

TEST(PbzGameDataReceiverLog, RefusesMalformedAndStaleLinesWithTheirReasons)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const struct {
        QByteArray line;
        const char* logged;
    } cases[] = {
        {"{\"protocol\":\"pbz.game-data\"}\n", "rejected invalid snapshot (rejected=1)"},
        {"not json\n", "rejected invalid snapshot (rejected=1)"},
        {snapshot(1, now - 60), "rejected stale or future snapshot (rejected=1)"},
        {snapshot(1, now + 60), "rejected stale or future snapshot (rejected=1)"},
    };
    for (const auto& [line, logged] : cases) {
        const testing_support::LogCapture log;
        {
            RunningReceiver running(QStringLiteral("refusals"));
            // The good line after it shows that the refused one was read and passed over.
            writeFromAnotherProcess(QStringLiteral("refusals"), line + snapshot(2), 0);
            EXPECT_TRUE(receivedWithin(running.spy, 5000));
            ASSERT_EQ(running.spy.size(), 1);
            EXPECT_EQ(running.spy.at(0).at(0).toJsonObject().value("seq").toInt(), 2);
        }
        EXPECT_EQ(log.count(std::string("[PBZGameDataReceiver] ") + logged), 1) << logged;
    }
}

TEST(PbzGameDataReceiver, DeliversNothingThatWasReadBeforeItStopped)
{
    RunningReceiver running(QStringLiteral("stopping"));
    QByteArray lines;
    for (int seq = 1; seq <= 20; ++seq)
        lines += snapshot(seq);
    QProcess writer;
    writer.start(QStringLiteral(PBZ_PIPE_WRITER), {QStringLiteral("stopping"), "2000"});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(lines);
    writer.closeWriteChannel();
    // Without running this thread's events the receiver's deliveries wait in the queue. The
    // writer's input waits too, in this end's buffer: it is handed over here, in full and ended.
    // Waiting for the writer's first word alone does not hand it over once that word came first.
    while (!writer.canReadLine())
        ASSERT_TRUE(writer.waitForReadyRead(5000));
    ASSERT_EQ(writer.readLine(), "connected\n");
    while (writer.bytesToWrite() > 0)
        ASSERT_TRUE(writer.waitForBytesWritten(5000));
    const QDeadlineTimer deadline(5000);
    while (running.receiver.handedOn() < 20 && !deadline.hasExpired())
        QThread::msleep(1); // The receiver's thread reads in its own time: looked at again.
    ASSERT_EQ(running.receiver.handedOn(), 20u) << "the lines were read before the stop";
    running.receiver.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(running.spy.size(), 0);
    writer.waitForFinished();
}

TEST(PbzGameDataReceiver, LeavesTheNameToTheReceiverThatHoldsIt)
{
    // The second tries for the name again after a tenth of a second rather than a whole one.
    constexpr int kRetryMs = 100;
    PbzReceiverTiming quickRetry = PbzReceiverTiming::system();
    quickRetry.retryAfterMs = kRetryMs;
    // Each receiver tries for the name on its own thread, in its own time.
    testing_support::LogCapture log;
    RunningReceiver first(QStringLiteral("held"));
    ASSERT_TRUE(test::waitUntil([&] { return log.count("listening: held ") == 1; }));
    RunningReceiver second(QStringLiteral("held"), quickRetry);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("listen failed: ") >= 1; }));
    writeFromAnotherProcess(QStringLiteral("held"), snapshot(1), 0);
    EXPECT_TRUE(receivedWithin(first.spy, 3000));
    EXPECT_EQ(second.spy.size(), 0);

    // Once the first stops, the second takes the name over within its retry interval.
    first.receiver.stop();
    writeFromAnotherProcess(QStringLiteral("held"), snapshot(2), 0);
    EXPECT_TRUE(receivedWithin(second.spy, 3000));
}

TEST(PbzGameDataReceiver, LetsTheNextWriterInWhenOneEndsNoLineInTime)
{
    using platform::PipeClient;
    using platform::PipeError;
    using namespace std::chrono_literals;
    constexpr char kName[] = "idle-writer";
    PbzReceiverTiming timing = PbzReceiverTiming::system();
    timing.clientIdleLimitMs = 300;
    const auto stop = platform::WaitableEvent::create(platform::WaitableEvent::Reset::Manual);
    ASSERT_TRUE(stop);
    // One writer trickles a byte every 50 ms and never ends its line; the other says nothing.
    for (const bool trickles : {true, false}) {
        SCOPED_TRACE(trickles);
        testing_support::LogCapture log;
        RunningReceiver running(QString::fromLatin1(kName), timing);
        ASSERT_TRUE(test::waitUntil([&] { return log.count("listening: idle-writer ") == 1; }));
        PipeError error = PipeError::None;
        std::optional<PipeClient> slow = PipeClient::open(kName, error);
        ASSERT_TRUE(slow);
        const char* dropped = "disconnecting a writer that ended no line in time";
        const QDeadlineTimer deadline(5000);
        while (log.count(dropped) == 0 && !deadline.hasExpired()) {
            if (trickles)
                slow->write(std::span("{", 1), *stop, 100ms);
            QTest::qWait(50); // The trickle's pace: a byte every 50 ms is the input.
        }
        ASSERT_EQ(log.count(dropped), 1) << "the slow writer kept the pipe";
        std::optional<PipeClient> next;
        ASSERT_TRUE(test::waitUntil([&] {
            next = PipeClient::open(kName, error);
            return next.has_value();
        }));
        const QByteArray line = snapshot(1);
        EXPECT_EQ(next->write(std::span(line.constData(), line.size()), *stop, 1000ms),
                  PipeError::None);
        EXPECT_TRUE(receivedWithin(running.spy, 5000));
    }
}

TEST(PbzGameDataReceiver, KeepsAWriterWhoseLinesComeSlowlyButWithinTheIdleLimit)
{
    using platform::PipeClient;
    using platform::PipeError;
    using namespace std::chrono_literals;
    constexpr char kName[] = "live-writer";
    PbzReceiverTiming timing = PbzReceiverTiming::system();
    timing.clientIdleLimitMs = 300;
    const auto stop = platform::WaitableEvent::create(platform::WaitableEvent::Reset::Manual);
    ASSERT_TRUE(stop);
    testing_support::LogCapture log;
    RunningReceiver running(QString::fromLatin1(kName), timing);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("listening: live-writer ") == 1; }));
    PipeError error = PipeError::None;
    std::optional<PipeClient> writer = PipeClient::open(kName, error);
    ASSERT_TRUE(writer);
    // Each line comes in two pieces, 100 ms apart, and takes 200 ms in all: four times the limit
    // passes over the ten lines, but never once without a line.
    constexpr int kLines = 10;
    for (int seq = 1; seq <= kLines; ++seq) {
        const QByteArray line = snapshot(seq);
        const qsizetype half = line.size() / 2;
        ASSERT_EQ(writer->write(std::span(line.constData(), half), *stop, 1000ms), PipeError::None);
        QTest::qWait(100); // The pieces come apart in time: this pacing is the input.
        ASSERT_EQ(
            writer->write(std::span(line.constData() + half, line.size() - half), *stop, 1000ms),
            PipeError::None);
        QTest::qWait(100); // The lines come apart in time: this pacing is the input.
    }
    ASSERT_TRUE(test::waitUntil([&] { return running.spy.count() == kLines; }));
    EXPECT_EQ(log.count("disconnecting a writer that ended no line in time"), 0);
    // Still its writer's: another is told that the pipe is busy.
    EXPECT_FALSE(PipeClient::open(kName, error));
}

TEST(PbzGameDataReceiver, HearsNobodyButTheUserItRunsFor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a writer as another user";
    testing_support::LogCapture log;
    RunningReceiver running(QStringLiteral("own-user"));
    // The receiver takes the name on its own thread, in its own time.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("listening: own-user ") == 1; }));
    QProcess stranger;
    stranger.start(QStringLiteral("setpriv"),
                   {"--reuid=65534", "--regid=65534", "--clear-groups",
                    QStringLiteral(PBZ_PIPE_WRITER), QStringLiteral("own-user"), "0"});
    ASSERT_TRUE(stranger.waitForStarted()) << stranger.errorString().toStdString();
    stranger.write(snapshot(1));
    stranger.closeWriteChannel();
    while (!stranger.waitForFinished(10))
        QCoreApplication::processEvents();
    EXPECT_EQ(stranger.readAllStandardOutput(), "failed 5\n");
    EXPECT_EQ(running.spy.size(), 0);
}

}
