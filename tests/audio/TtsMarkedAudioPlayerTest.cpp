#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "PlaybackSound.h"
#include "audio/devices/AudioDeviceWatcher.h"

#include <QAudioSink>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 16000;
constexpr int kPatienceMs = 10000;

/// Element 4 begins 0.8 s into the audio.
constexpr qint64 kMarkStillHoldsMs = 400;

/// A player that tells how far its output has played.
class PositionedPlayer : public TtsMarkedAudioPlayer {
public:
    qint64 playedMs() const { return sink() ? sink()->processedUSecs() / 1000 : -1; }
};

QByteArray silence(double seconds)
{
    return QByteArray(static_cast<qsizetype>(kRate * seconds) * 2, '\0');
}

/// A player on the default output, once the first probe has answered.
void openPlayer(TtsMarkedAudioPlayer& player)
{
    AudioDeviceWatcher* watcher = AudioDeviceWatcher::instance();
    if (watcher->isInitialOutputPending()) {
        QSignalSpy ready(watcher, &AudioDeviceWatcher::initialOutputReady);
        ASSERT_TRUE(ready.wait(kPatienceMs));
    }
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
}

QList<qlonglong> announced(const QSignalSpy& spy)
{
    QList<qlonglong> ids;
    for (const QList<QVariant>& arguments : spy)
        ids << arguments.at(0).toLongLong();
    return ids;
}

}

TEST(TtsMarkedAudioPlayer, AnnouncesEachElementAsPlaybackReachesItAndKeepsTheLastOne)
{
    TtsMarkedAudioPlayer player;
    openPlayer(player);
    QSignalSpy changed(&player, &TtsMarkedAudioPlayer::playingElementChanged);
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);

    for (int i = 0; i < 3; ++i)
        ASSERT_GE(player.playPcmForElement(silence(0.2), 7), 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_GE(player.playPcmForElement(silence(0.2), 8), 0);

    // Element 7 is audible well before the 0.6 s of its audio have played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 1; }, kPatienceMs));
    EXPECT_EQ(announced(changed), QList<qlonglong>{7});
    ASSERT_TRUE(finished.wait(kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, kPatienceMs));
    EXPECT_EQ(announced(changed), (QList<qlonglong>{7, 8}));

    player.stop();
    EXPECT_EQ(announced(changed), (QList<qlonglong>{7, 8, 0}));
    player.stop();
    EXPECT_EQ(changed.count(), 3);
}

TEST(TtsMarkedAudioPlayer, ARefusedChunkNeitherMarksNorMovesLaterOffsets)
{
    TtsMarkedAudioPlayer player;
    openPlayer(player);
    player.stop();
    QSignalSpy changed(&player, &TtsMarkedAudioPlayer::playingElementChanged);
    EXPECT_EQ(player.playPcmForElement(silence(5), 5), -1);

    ASSERT_TRUE(player.rebuildSink());
    ASSERT_GE(player.playPcmForElement(silence(0.3), 6), 0);
    // Had the refused five seconds counted, element 6 would not be reached for seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 1; }, 2000));
    EXPECT_EQ(announced(changed), QList<qlonglong>{6});
}

TEST(TtsMarkedAudioPlayer, ChunksWithoutAnElementCountTowardTheOffsets)
{
    PositionedPlayer player;
    openPlayer(player);
    QSignalSpy changed(&player, &TtsMarkedAudioPlayer::playingElementChanged);
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);
    // The time into the playing audio is what is tested: the output's own position when element
    // 4 is announced, which no delay of this thread can move.
    qint64 fourAtMs = -1;
    QObject::connect(&player, &TtsMarkedAudioPlayer::playingElementChanged, &player,
                     [&](qlonglong elementId) {
                         if (elementId == 4 && fourAtMs < 0)
                             fourAtMs = player.playedMs();
                     });

    ASSERT_GE(player.playPcmForElement(silence(0.2), 3), 0);
    ASSERT_GE(player.playPcmForElement(silence(0.6), 0), 0);
    ASSERT_GE(player.playPcmForElement(silence(0.2), 4), 0);
    ASSERT_TRUE(finished.wait(kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 2; }, kPatienceMs));
    // 0.4 s in, element 3's mark still holds: the unmarked bytes lie before element 4.
    EXPECT_GE(fourAtMs, kMarkStillHoldsMs);
    EXPECT_EQ(announced(changed), (QList<qlonglong>{3, 4}));
}

TEST(TtsMarkedAudioPlayer, ASwitchOfTheDefaultOutputResetsTheMarks)
{
    sound::loadNullSink("headset", "Headset");
    TtsMarkedAudioPlayer player;
    openPlayer(player);
    QSignalSpy changed(&player, &TtsMarkedAudioPlayer::playingElementChanged);
    ASSERT_GE(player.playPcmForElement(silence(3), 9), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, kPatienceMs));

    sound::setDefaultSink("headset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.sinkDeviceId() == "headset"; }, kPatienceMs));
    EXPECT_EQ(announced(changed), (QList<qlonglong>{9, 0}));
}
