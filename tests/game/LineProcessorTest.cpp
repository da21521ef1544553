#include "game/pbz/PbzLineProcessor.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using lumiaro::PbzLineProcessor;

constexpr qint64 kNow = 1700000000;

QByteArray snapshot(const QString& stream, qint64 seq, qint64 sampledAt = kNow)
{
    const QJsonObject object{{"protocol", "pbz.game-data"}, {"version", 1},
                             {"type", "snapshot"},          {"game_id", "5"},
                             {"stream_id", stream},         {"seq", seq},
                             {"sampled_at_s", sampledAt},   {"state", "ok"}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

/// A processor on stopped clocks that records what it delivers.
struct Fixture {
    qint64 steadyMs = 0;
    qint64 epochSeconds = kNow;
    QList<QJsonObject> delivered;
    PbzLineProcessor processor{[this](const QJsonObject& json) { delivered << json; },
                               [this] {
                                   lumiaro::PbzReceiverTiming timing;
                                   timing.steadyMs = [this] { return steadyMs; };
                                   timing.epochSeconds = [this] { return epochSeconds; };
                                   return timing;
                               }()};

    QList<qint64> seqs() const
    {
        QList<qint64> values;
        for (const QJsonObject& json : delivered)
            values << json.value("seq").toInteger();
        return values;
    }
};

TEST(PbzLineProcessor, CutsTheStreamIntoLinesWhereverReadsEnd)
{
    Fixture fixture;
    const QByteArray stream = snapshot("s", 1) + snapshot("s", 2) + snapshot("s", 3);
    const qsizetype cut = stream.size() / 2 + 3;
    EXPECT_TRUE(fixture.processor.append(stream.constData(), cut));
    EXPECT_EQ(fixture.seqs(), QList<qint64>({1}));
    EXPECT_TRUE(fixture.processor.append(stream.constData() + cut, stream.size() - cut));
    EXPECT_EQ(fixture.seqs(), QList<qint64>({1, 2, 3}));
}

TEST(PbzLineProcessor, BreaksTheStreamOnlyPastTheLongestLine)
{
    // A snapshot padded with an ignored key to exactly `bytes`, line feed included.
    const auto padded = [](qsizetype bytes) {
        QByteArray line = snapshot("s", 1);
        line.insert(1, "\"pad\":\"\",");
        line.insert(8, QByteArray(bytes - line.size(), 'p'));
        return line;
    };
    {
        Fixture fixture;
        const QByteArray line = padded(PbzLineProcessor::kMaxLineBytes);
        ASSERT_EQ(line.size(), 65536);
        EXPECT_TRUE(fixture.processor.append(line.constData(), line.size()));
        EXPECT_EQ(fixture.delivered.size(), 1);
    }
    {
        Fixture fixture;
        const QByteArray line = padded(PbzLineProcessor::kMaxLineBytes + 1);
        EXPECT_FALSE(fixture.processor.append(line.constData(), line.size()));
        EXPECT_TRUE(fixture.delivered.isEmpty());
    }
    {
        Fixture fixture;
        const QByteArray unterminated(PbzLineProcessor::kMaxLineBytes - 1, 'x');
        EXPECT_TRUE(fixture.processor.append(unterminated.constData(), unterminated.size()));
        EXPECT_FALSE(fixture.processor.append("x", 1));
    }
}

TEST(PbzLineProcessor, RejectsAndCountsLinesThatAreNoSnapshot)
{
    Fixture fixture;
    QByteArray crlf = snapshot("crlf", 1);
    crlf.insert(crlf.size() - 1, '\r');
    fixture.processor.processLine(crlf);
    EXPECT_EQ(fixture.delivered.size(), 1) << "a carriage return is white space";

    const QByteArray refused[] = {
        "\n",
        "[1]\n",
        "{\"protocol\":\n",
        QByteArray("{\"a\":\"\xff\"}\n"),
        snapshot("x", 1).replace("\"5\"", "5"),
    };
    for (const QByteArray& line : refused)
        fixture.processor.processLine(line);
    EXPECT_EQ(fixture.delivered.size(), 1);
    EXPECT_EQ(fixture.processor.rejectedCount(), 5);
}

TEST(PbzLineProcessor, TakesSnapshotsFromTenSecondsBehindToFiveAhead)
{
    const struct {
        qint64 offset;
        bool accepted;
    } cases[] = {{-11, false}, {-10, true}, {0, true}, {5, true}, {6, false}};
    Fixture fixture;
    qint64 seq = 0;
    for (const auto& [offset, accepted] : cases) {
        const qsizetype before = fixture.delivered.size();
        fixture.processor.processLine(snapshot("t", ++seq, kNow + offset));
        EXPECT_EQ(fixture.delivered.size() - before, accepted ? 1 : 0) << offset;
    }
    EXPECT_EQ(fixture.processor.rejectedCount(), 2);
}

TEST(PbzLineProcessor, DeliversEachStreamInOrderAndForgetsTheOldestOfMany)
{
    Fixture fixture;
    fixture.processor.processLine(snapshot("a", 2));
    fixture.processor.processLine(snapshot("a", 2));
    fixture.processor.processLine(snapshot("a", 1));
    fixture.processor.processLine(snapshot("b", 1));
    EXPECT_EQ(fixture.seqs(), QList<qint64>({2, 1}));
    EXPECT_EQ(fixture.processor.rejectedCount(), 0) << "old sequence numbers are not counted";

    // Thirty-two other streams push "a" out of the table: its numbers start anew.
    for (int i = 0; i < 32; ++i)
        fixture.processor.processLine(snapshot(QStringLiteral("other%1").arg(i), 1));
    fixture.delivered.clear();
    fixture.processor.processLine(snapshot("a", 1));
    EXPECT_EQ(fixture.seqs(), QList<qint64>({1}));
}

}
