// The module as the game loads it: the game in one process, the companion's receiver in another.

#include "Processes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using namespace pbz_test;

// The whole status text, compared for equality, before any start: every counter and the error code
// read 0.
const QString kIdle = QStringLiteral("running=0 connected=0 sent=0 replaced=0 winerror=0");
constexpr int kArrivalMs = 5000;

/// A line the sender's thread meets while it holds the slot is refused, not waited for, so the
/// game offers it again for up to two seconds of its own time.
QString publish(const QByteArray& line)
{
    // The game reads one chunk per input line, so a raw line feed inside the Lua text would cut
    // the chunk in two. The line's own feed is taken off here and put back by Lua as an escape.
    // `line` must end in a line feed, or its last character is lost.
    QByteArray body = line;
    body.chop(1);
    // The level-two long bracket lets the JSON's quotes and backslashes through unescaped; only
    // the text "]==]" would end it early. The chunk prints "true" once the line is taken and
    // "false" if it never was.
    return QStringLiteral("local line = [==[%1]==] .. \"\\n\" local since = os.clock() local taken "
                          "repeat taken = PBZGameDataPublish(line) "
                          "until taken or os.clock() - since > 2 print(taken)")
        .arg(QString::fromUtf8(body));
}

QString startOn(const QString& name)
{
    return QStringLiteral("print(PBZGameDataStart(\"%1\"))").arg(name);
}

struct LoadedGame : GameProcess {
    // What the load prints is dropped here, so a failed require shows only in the first call a
    // test makes afterwards.
    LoadedGame() { run(QStringLiteral("require(\"pbz_stat_relay\")")); }
};

TEST(PbzStatRelayModule, RegistersFourFunctionsAndStartsIdle)
{
    LoadedGame game;
    EXPECT_EQ(game.run("print(type(PBZGameDataStart), type(PBZGameDataPublish), "
                       "type(PBZGameDataStatus), type(PBZGameDataClose))"),
              "function\tfunction\tfunction\tfunction");
    EXPECT_EQ(game.status(), kIdle);
}

TEST(PbzStatRelayModule, AnswersWrongCallsWithFalseAndNeverRaises)
{
    LoadedGame game;
    // The rows share one game and run in order, so each depends on the ones before. Up to the
    // first 200-character name nothing is running; from there the same name is accepted again,
    // while 'another' is refused until the close. The name limit is met from both sides: 201
    // characters fail, 200 pass. The doubled backslashes leave the escapes to Lua, which keeps
    // each chunk on one input line.
    const struct {
        const char* chunk;
        const char* answer;
    } cases[] = {
        {"print(PBZGameDataClose())", "true"},
        {"print(PBZGameDataStart())", "false"},
        {"print(PBZGameDataStart(5))", "false"},
        {"print(PBZGameDataStart('\\xff\\xfe'))", "false"},
        {"print(PBZGameDataStart(string.rep('a', 201)))", "false"},
        {"print(PBZGameDataStart('a/b'))", "false"},
        {"print(PBZGameDataPublish('{}\\n'))", "false"},
        {"print(PBZGameDataStatus())", "running=0 connected=0 sent=0 replaced=0 winerror=0"},
        {"print(PBZGameDataStart(string.rep('a', 200)))", "true"},
        {"print(PBZGameDataStart(string.rep('a', 200)))", "true"},
        {"print(PBZGameDataStart('another'))", "false"},
        {"print(PBZGameDataPublish({}))", "false"},
        {"print(PBZGameDataPublish(nil))", "false"},
        {"print(PBZGameDataPublish('no line feed'))", "false"},
        {"print(PBZGameDataClose(), PBZGameDataClose())", "true\ttrue"},
        {"print(PBZGameDataPublish('{}\\n'))", "false"},
    };
    for (const auto& [chunk, answer] : cases)
        EXPECT_EQ(game.run(chunk), answer) << chunk;
    // Only the first 20 characters are compared, since the error code may depend on whether the
    // sender tried to open a pipe while it ran.
    EXPECT_EQ(game.status().left(20), "running=0 connected=");
}

TEST(PbzStatRelayModule, OnlyTheNewestLineArrivesWhenTheReceiverComesLate)
{
    LoadedGame game;
    const QString name = QStringLiteral("late-receiver");
    const QByteArray first = snapshotLine("late", 1);
    const QByteArray second = snapshotLine("late", 2);
    ASSERT_EQ(game.run(startOn(name)), "true");
    EXPECT_EQ(game.run(publish(first)), "true");
    EXPECT_EQ(game.run(publish(second)), "true");
    // The first two fields only: the error code depends on whether an open has already failed by
    // now.
    EXPECT_EQ(game.status().section(' ', 0, 1), "running=1 connected=0");

    // Started only after both publishes, so that the second line has replaced the first before
    // anyone can read.
    ReceiverProcess receiver(name);
    const auto arrived = receiver.nextLine(kArrivalMs);
    ASSERT_TRUE(arrived);
    // Compared as parsed objects, so key order and spacing in the receiver's output do not matter.
    EXPECT_EQ(QJsonDocument::fromJson(*arrived).object(), QJsonDocument::fromJson(second).object());
    EXPECT_EQ(game.waitForStatus("running=1 connected=1 sent=1 replaced=1 winerror=0"),
              "running=1 connected=1 sent=1 replaced=1 winerror=0");
    // A passing run waits the full 1500 ms here, because silence is the expected result.
    EXPECT_FALSE(receiver.nextLine(1500)) << "a line arrived twice, or the replaced one came";
}

TEST(PbzStatRelayModule, OutlivesAKilledReceiverAndReconnectsToTheNext)
{
    LoadedGame game;
    const QString name = QStringLiteral("killed-receiver");
    ASSERT_EQ(game.run(startOn(name)), "true");
    // Held by pointer so that a second receiver can take the same pipe name later in the test.
    auto receiver = std::make_unique<ReceiverProcess>(name);
    const QByteArray line = snapshotLine("kill", 1);
    ASSERT_EQ(game.run(publish(line)), "true");
    ASSERT_TRUE(receiver->nextLine(kArrivalMs));

    receiver->kill();
    // The status is polled because the sender notices the broken connection on its own thread,
    // some time after the kill.
    EXPECT_EQ(game.waitForStatus("running=1 connected=0").section(' ', 0, 2),
              "running=1 connected=0 sent=1");
    EXPECT_TRUE(game.isRunning());

    // The last line is still fresh, so the next receiver gets it again without a new publish.
    receiver = std::make_unique<ReceiverProcess>(name);
    const auto again = receiver->nextLine(kArrivalMs);
    ASSERT_TRUE(again);
    EXPECT_EQ(QJsonDocument::fromJson(*again).object(), QJsonDocument::fromJson(line).object());

    ASSERT_EQ(game.run(publish(snapshotLine("kill", 2))), "true");
    const auto next = receiver->nextLine(kArrivalMs);
    ASSERT_TRUE(next);
    EXPECT_EQ(QJsonDocument::fromJson(*next).object().value("seq").toInt(), 2);
    // Two published lines make three sends: seq 1 went to both receivers and seq 2 to the second.
    // A line already sent does not count as replaced when the next one comes, so that counter
    // stays 0.
    EXPECT_EQ(game.waitForStatus("running=1 connected=1 sent=3 replaced=0 winerror=0"),
              "running=1 connected=1 sent=3 replaced=0 winerror=0");
}

TEST(PbzStatRelayModule, AnEmptyNameMeetsTheReceiverOnTheUsersPipe)
{
    LoadedGame game;
    // Neither side is told a name: the receiver gets no argument and the module an empty string,
    // so both must arrive at the same pipe on their own.
    ReceiverProcess receiver({});
    ASSERT_EQ(game.run("print(PBZGameDataStart(''))"), "true");
    ASSERT_EQ(game.run(publish(snapshotLine("default", 1))), "true");
    const auto arrived = receiver.nextLine(kArrivalMs);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(QJsonDocument::fromJson(*arrived).object().value("stream_id"), "default");
}

TEST(PbzStatRelayModule, RegistersNothingInAHostThatDiffersByOneByte)
{
    // The game's folder, with a host library whose build note has one letter changed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile host(QStringLiteral(PBZ_HOST_LIBRARY));
    ASSERT_TRUE(host.open(QIODevice::ReadOnly));
    QByteArray bytes = host.readAll();
    const qsizetype note = bytes.indexOf("GCC: (");
    // Without this stop a missing note would give index -1, and the next line would write outside
    // the array.
    ASSERT_GE(note, 0);
    bytes[note] = 'g';
    // The copy keeps the library's file name, because the loader looks for it by that name in the
    // folder set below.
    QFile changed(folder.filePath(QFileInfo(host).fileName()));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(bytes);
    // Closed before the game starts, so that the loader finds all the bytes on disk.
    changed.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", folder.path());
    GameProcess game({}, environment);
    // Lua's require gives true for a module that returns nothing, so the load itself succeeds and
    // only the four globals are absent.
    EXPECT_EQ(game.run("print(require('pbz_stat_relay'), PBZGameDataStart, PBZGameDataPublish, "
                       "PBZGameDataStatus, PBZGameDataClose)"),
              "true\tnil\tnil\tnil\tnil");
    // The end of its input makes the game leave its loop and exit, after which its error output is
    // complete.
    game.process().closeWriteChannel();
    game.process().waitForFinished();
    EXPECT_TRUE(game.process().readAllStandardError().contains(
        "PBZStatRelay: rejected incompatible UE4SS binary\n"));

    // The same game with the host as built loads the module.
    GameProcess original;
    EXPECT_EQ(original.run("require('pbz_stat_relay') print(type(PBZGameDataStart))"), "function");
}

TEST(PbzStatRelayMod, CollectorSnapshotsPassTheReceiversRules)
{
    ReceiverProcess receiver({});
    GameProcess game({"--mod", PBZ_MOD_SCRIPTS});
    qint64 lastSeq = 0;
    QString stream;
    for (int i = 0; i < 3; ++i) {
        const auto line = receiver.nextLine(kArrivalMs);
        ASSERT_TRUE(line) << "snapshot " << i << " did not arrive";
        const QJsonObject snapshot = QJsonDocument::fromJson(*line).object();
        EXPECT_EQ(snapshot.value("source"), "simulation");
        EXPECT_EQ(snapshot.value("state"), "ok");
        // A missing or non-numeric seq reads as 0 and fails here, even for the first snapshot.
        EXPECT_GT(snapshot.value("seq").toInteger(), lastSeq);
        // The first snapshot sets the stream; the later ones must carry the same id.
        EXPECT_TRUE(stream.isEmpty() || snapshot.value("stream_id") == stream);
        EXPECT_EQ(snapshot.value("data").toObject().value("loc").toArray().size(), 3);
        lastSeq = snapshot.value("seq").toInteger();
        stream = snapshot.value("stream_id").toString();
    }
}

}
