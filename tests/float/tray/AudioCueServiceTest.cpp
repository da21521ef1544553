#include "audio/playback/AudioCueService.h"
#include "audio/SoundServer.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>

namespace {

using lumiaro::QtAudioCueService;

TEST(AudioCueService, NamesSevenCuesAndNothingElse)
{
    const std::pair<const char*, const char*> table[] = {
        {"game_begin", "qrc:/audio/game_begin.mp3"},
        {"game_end", "qrc:/audio/game_end.mp3"},
        {"voice_begin", "qrc:/audio/voice_begin.mp3"},
        {"voice_end", "qrc:/audio/voice_end.mp3"},
        {"voice_open", "qrc:/audio/voice_open.mp3"},
        {"voice_close", "qrc:/audio/voice_close.mp3"},
        {"message_notify", "qrc:/audio/push_tips.mp3"},
    };
    for (const auto& [cue, url] : table) {
        EXPECT_EQ(QtAudioCueService::cueUrl(QString::fromLatin1(cue)), QString::fromLatin1(url));
        // Each resource is in the program.
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(url).mid(3))) << url;
    }
    EXPECT_TRUE(QtAudioCueService::cueUrl(QStringLiteral("message")).isEmpty());
}

TEST(AudioCueService, StopAndIsPlayingNeverPrepareAPlayer)
{
    QtAudioCueService cues;
    cues.stop(QStringLiteral("game_begin"));
    EXPECT_FALSE(cues.isPlaying(QStringLiteral("game_begin")));
    EXPECT_TRUE(cues.findChildren<QMediaPlayer*>().isEmpty());
}

TEST(AudioCueService, PreparesEachCueOnceAndIgnoresUnknownNamesEachTime)
{
    testing_support::LogCapture log;
    QtAudioCueService cues;
    QMediaPlayer* player = cues.playerFor(QStringLiteral("voice_open"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source(), QUrl(QStringLiteral("qrc:/audio/voice_open.mp3")));
    cues.play(QStringLiteral("voice_open"));
    cues.play(QStringLiteral("voice_open"));
    EXPECT_EQ(cues.playerFor(QStringLiteral("voice_open")), player);
    EXPECT_EQ(log.count("Audio cue ready: voice_open -> qrc:/audio/voice_open.mp3"), 1);
    EXPECT_EQ(log.count("Playing cue: voice_open"), 2);

    cues.play(QStringLiteral("bell"));
    cues.play(QStringLiteral("bell"));
    EXPECT_EQ(log.count("Unknown cue: bell"), 2);
    EXPECT_EQ(cues.findChildren<QMediaPlayer*>().size(), 1);
}

TEST(AudioCueService, CuesMoveToANewDefaultOutputAndOffOneThatIsUnplugged)
{
    QtAudioCueService cues;
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    ASSERT_TRUE(sound_server::pumpUntil([&] { return !devices->isInitialOutputPending(); }));
    QMediaPlayer* player = cues.playerFor(QStringLiteral("voice_open"));
    ASSERT_NE(player, nullptr);
    cues.play(QStringLiteral("voice_open"));
    EXPECT_EQ(player->audioOutput()->device().id(), devices->defaultOutputId());

    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    sound_server::plugInDefaultOutput(QStringLiteral("headset"));
    ASSERT_TRUE(sound_server::pumpUntil([&] { return changes.count() == 1; }));
    cues.play(QStringLiteral("voice_open"));
    EXPECT_EQ(player->audioOutput()->device().id(), QByteArray("headset"));

    ASSERT_TRUE(sound_server::unloadModule(QStringLiteral("sink_name=headset")));
    ASSERT_TRUE(sound_server::pumpUntil([&] { return changes.count() == 2; }));
    cues.play(QStringLiteral("voice_open"));
    EXPECT_NE(player->audioOutput()->device().id(), QByteArray("headset"));
    EXPECT_EQ(player->audioOutput()->device().id(), devices->defaultOutputId());
}

}
