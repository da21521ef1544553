/*
 * Checks how the voice of a chat room turns streamed packets, voice addresses and bubble clicks
 * into sound. Packets enter through handleAudioStream, queued files through playTtsUrl and clicks
 * through toggleVoicePlayback. What comes out is judged by signals, log counts, the rows of the
 * room and the sound recorded from the speakers. The work is asynchronous, so spies and recorders
 * are set up before the action they watch, and waits run the event loop until a condition holds.
 * User settings, remote config, the device watcher and the recording folder are reached through
 * static accessors, so fixtures and tests set them before use.
 */
#include "VoiceRoom.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "audio/mouth/IMouthSubstituteService.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceAudioLru.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "chat/model/voice/VoiceReplay.h"
#include "core/config/UserConfig.h"
#include "download/remote/TidewireConfig.h"
#include "game/BuddyPlayFileSaveHelper.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <mutex>
#include <utility>

using namespace voice_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

/// One packet of streamed speech under `elementId`.
common::MsgInfo audioPacket(qint64 elementId, const QByteArray& pcm, int rate)
{
    common::MsgInfo info;
    common::MsgElement& element = *info.mutable_msg_detail()->mutable_stream_msg_element();
    element.set_msg_type(common::MSG_TYPE_AUDIO_STREAM);
    element.set_element_msg_id(elementId);
    // The length is passed along because PCM is full of zero bytes, which would end a plain C
    // string early.
    element.mutable_audio()->set_audio_content(pcm.constData(), size_t(pcm.size()));
    common::AudioParam& parameter = *element.mutable_audio()->mutable_audio_param();
    parameter.set_format(common::AudioParam::AUDIO_FORMAT_PCM);
    parameter.set_sample_rate(rate);
    parameter.set_bit_depth(16);
    parameter.set_channels(1);
    return info;
}

// Wraps mono 16-bit PCM in a RIFF container whose sizes match its content. Without the LIST chunk
// the samples begin at byte 44: 12 bytes of RIFF and WAVE, 24 of the fmt chunk and 8 of the data
// chunk's header.
QByteArray wavFile(const QByteArray& pcm, int rate, bool listFirst = false)
{
    // WAV numbers are little-endian whatever the byte order of the host, so they are written byte
    // by byte into a buffer of the right width.
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray body = "WAVE";
    // The chunk gives its size as 3 but takes 4 bytes of content, since RIFF chunks start at even
    // offsets. A parser that steps by the bare size would land on the padding byte and miss the
    // fmt chunk behind it.
    if (listFirst)
        body += "LIST" + le32(3) + "abc" + QByteArray(1, '\0'); // odd size, padded
    // The fmt fields in order: size 16, format 1 for PCM, one channel, sample rate, bytes per
    // second, bytes per frame, bits per sample. At 22050 Hz the byte rate is 44100, two bytes for
    // each mono sample.
    body +=
        "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    body += "data" + le32(quint32(pcm.size())) + pcm;
    // The RIFF size counts from "WAVE" onwards, without the eight bytes of the tag and the size
    // field themselves.
    return "RIFF" + le32(quint32(body.size())) + body;
}

/// A mouth substitute that keeps what it is fed.
class Mouth : public lumiaro::IMouthSubstituteService {
public:
    struct Feed {
        qsizetype bytes;
        int sampleRate;
        int channels;
    };
    bool start() override { return true; }
    void stop() override {}
    void setMouthEnabled(bool on) override { enabled = on; }
    bool isMouthEnabled() const override { return enabled; }
    bool isRunning() const override { return true; }
    bool isVbCableAvailable() const override { return true; }
    void onBotDisconnected() override {}
    void feedBotTts(const QByteArray& pcm, int sampleRate, int channels) override
    {
        // The size and the format are enough for the checks, so the samples themselves are not
        // kept.
        feeds.push_back({pcm.size(), sampleRate, channels});
    }
    bool enabled = true;
    // Grows with each feed until the test clears it, so a test that counts feeds per case has to
    // empty it first.
    std::vector<Feed> feeds;
};

class Playback : public VoiceTest {
protected:
    // Both settings are put on again for each test, because some tests switch the speaker off and
    // the next one must not start from that.
    void SetUp() override
    {
        UserConfig::setSpeakerEnabled(true);
        UserConfig::setAutoPlayTts(true);
        makeVoice();
    }
    lumiaro::StreamedVoicePlayback& playback() { return voice->playback(); }
};

/// Keeps every thread of the device queries busy until `release`, so that the device watcher's
/// probes wait in line meanwhile.
class HeldProbes {
public:
    // Starts one blocking task for each thread the pool may have. Each waits on the gate, so a
    // probe started later finds no free thread and stays in the queue.
    HeldProbes()
    {
        QThreadPool& pool = AudioDeviceWatcher::probePool();
        m_threads = pool.maxThreadCount();
        for (int i = 0; i < m_threads; ++i)
            pool.start([this] { m_gate.acquire(); });
    }
    ~HeldProbes() { release(); }
    // Hands out one permit per blocked task. The exchange sets the count to zero, so the
    // destructor's call after an explicit release adds no further permits.
    void release() { m_gate.release(std::exchange(m_threads, 0)); }

private:
    QSemaphore m_gate;
    int m_threads = 0;
};

/// A voice made after a device watcher whose first probe is held.
class PlaybackBeforeTheFirstOutput : public Playback {
protected:
    void SetUp() override
    {
        // The watcher made from here on queues its probes behind the held ones.
        AudioDeviceWatcher::resetForTests();
        // Proves the premise of the fixture: with the probes held, the new watcher cannot know its
        // first output yet. This comes before the voice is made, so that the voice meets the
        // watcher in that state.
        ASSERT_TRUE(AudioDeviceWatcher::instance()->isInitialOutputPending());
        Playback::SetUp();
    }
    // As a member it is built with the fixture, before SetUp runs, so the threads are already
    // taken when the watcher is reset there.
    HeldProbes probes;
};

/// The 20 ms blocks of 16 kHz PCM in which `hertz` is heard, the strongest of `tones`.
std::vector<qsizetype> blocksOf(const QByteArray& pcm, double hertz,
                                const std::vector<double>& tones)
{
    // 320 samples of two bytes each, which at 16000 samples a second last 20 ms.
    constexpr qsizetype kBlock = 640;
    std::vector<qsizetype> found;
    // A rest shorter than one block at the end is left out, so the measurements are made on blocks
    // of equal length.
    for (qsizetype at = 0; at + kBlock <= pcm.size(); at += kBlock) {
        const QByteArray block = pcm.mid(at, kBlock);
        // The loudness check comes first because near silence would also have some strongest tone.
        // The tones are compared for equality, so `hertz` must be one of the values in `tones`.
        if (rms(block) > 0.01 && strongest(block, 16000, tones) == hertz)
            found.push_back(at / kBlock);
    }
    return found;
}

}

// Runs one parser over well-formed, padded, truncated and headerless input. A file cut within its
// samples still parses, while input without a RIFF header or a data chunk gives no value.
TEST(WavPcm, TheHeaderIsSkippedWhereverItsChunksLie)
{
    // These samples are 16 kHz, 3200 bytes for 0.1 s, yet the headers below say 22050. The rate
    // that is checked can therefore come from the header alone.
    const QByteArray pcm = tone(440, 0.1);
    const struct {
        const char* name;
        QByteArray file;
        bool parses;
        qsizetype bytes;
    } cases[] = {
        {"plain", wavFile(pcm, 22050), true, pcm.size()},
        {"list chunk first, odd size", wavFile(pcm, 22050, true), true, pcm.size()},
        {"cut short", wavFile(pcm, 22050).left(44 + 100), true, 100},
        {"raw samples", pcm, false, 0},
        {"no data chunk", wavFile(pcm, 22050).left(36), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wav = lumiaro::parseWavPcm(c.file);
        ASSERT_EQ(wav.has_value(), c.parses);
        if (wav) {
            EXPECT_EQ(wav->pcm.size(), c.bytes);
            EXPECT_EQ(wav->sampleRate, 22050);
            EXPECT_EQ(wav->channels, 1);
            EXPECT_EQ(wav->bitDepth, 16);
        }
    }
}

// A stream has no packet of its own that closes element 11: the events here say only that speech
// is being generated. Its end is inferred when a packet with another element id arrives, and that
// is when the duration and the format are written to the row.
TEST_F(Playback, StreamedSpeechIsAppendedToItsRowAndFinishedWhenTheElementChanges)
{
    testing_support::LogCapture log;
    room.addRow(11);
    room.addRow(12);
    const QByteArray chunk = tone(440, 0.15, 0.3, 24000); // 7200 bytes
    playback().handleAudioStream(audioPacket(11, chunk, 24000), common::MSG_EVENT_VOICE_GENERATING,
                                 "1");
    playback().handleAudioStream(audioPacket(11, chunk, 24000), common::MSG_EVENT_VOICE_GENERATING,
                                 "1");
    // The row grows with each packet, before the element is finished: two packets of 7200 bytes
    // make 14400.
    EXPECT_EQ(room.rows[11].voiceAudio.size(), 2 * chunk.size());
    EXPECT_EQ(room.rows[11].voice.duration(), 0); // not finished yet

    // The next element finishes the first one: 0.3 s is stored as the one-second minimum.
    playback().handleAudioStream(audioPacket(12, chunk, 24000), common::MSG_EVENT_REPLY_FINISH,
                                 "1");
    EXPECT_EQ(room.rows[11].voiceAudio, chunk + chunk);
    EXPECT_EQ(room.rows[11].voice.duration(), 1000);
    EXPECT_EQ(room.rows[11].voice.tts_param().sample_rate(), 24000);
    EXPECT_EQ(log.count("element_msg_id=11, bytes=14400, dur=1s, erase=YES"), 1);
    // Element 12 is finished by its own REPLY_FINISH event, with no later element needed. Its 7200
    // bytes are 0.15 s at 48000 bytes a second, and this too is raised to one second.
    EXPECT_EQ(log.count("element_msg_id=12, bytes=7200, dur=1s, erase=YES"), 1);
    // Finished elements enter the list with the oldest first, the order in which audio is later
    // given up.
    EXPECT_EQ(voice->lru().order(), (QList<qint64>{11, 12}));
}

TEST_F(PlaybackBeforeTheFirstOutput, SpeechThatArrivesBeforeTheFirstOutputIsHeldBackWholeAndPlays)
{
    room.addRow(51);
    // Three packets of 200 ms, each of its own tone.
    const std::vector<double> tones{400, 600, 800};
    QByteArray chunks[3];
    for (int i = 0; i < 3; ++i)
        chunks[i] = tone(tones[size_t(i)], 0.2); // 6400 bytes
    Recorder speakers;
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
    for (const QByteArray& chunk : chunks)
        playback().handleAudioStream(audioPacket(51, chunk, 16000),
                                     common::MSG_EVENT_VOICE_GENERATING, "1");
    // The two waiting states are checked before the byte count, since the count proves holding
    // back only while no output exists.
    ASSERT_TRUE(AudioDeviceWatcher::instance()->isInitialOutputPending());
    ASSERT_TRUE(voice->replyPlayer()->isWaitingForInitialOutput());
    // 3 times 6400 bytes, so 19200: nothing has been dropped or played yet. The row's own copy is
    // filled regardless of the missing output.
    EXPECT_EQ(voice->replyPlayer()->pendingBytes(), 3 * chunks[0].size());
    EXPECT_EQ(room.rows[51].voiceAudio, chunks[0] + chunks[1] + chunks[2]);

    // Once the output is there, all three packets are heard in their order, not only the last.
    probes.release();
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(20)));
    // The speakers' monitor hands over the tail in its own time: wait until the last tone is
    // heard for most of its packet.
    const auto heardOf = [&](double hertz) { return blocksOf(speakers.take(), hertz, tones); };
    // A recording is asked for again on each poll, and the 800 Hz packet is the last one, so
    // hearing most of it means the two before it had their turn.
    EXPECT_TRUE(test::waitUntil([&] { return heardOf(800).size() >= 8; }, seconds(20)));
    const auto first = heardOf(400), second = heardOf(600), third = heardOf(800);
    // The grid of blocks need not line up with the packets, so a block at either edge can mix two
    // tones or hold partial silence. Eight of ten leaves room for one such block at each end.
    EXPECT_GE(first.size(), 8u); // of 10 blocks of 20 ms
    EXPECT_GE(second.size(), 8u);
    EXPECT_GE(third.size(), 8u);
    // The expectations above do not stop the test, and front() or back() of an empty vector is
    // undefined, so the order is compared only when each tone was found.
    if (!first.empty() && !second.empty() && !third.empty()) {
        // If the speech starts at block 5, the tones fill about 5 to 14, 15 to 24 and 25 to 34.
        // The last block of one must lie before the first of the next, so packets played out of
        // turn or interleaved fail here.
        EXPECT_LT(first.back(), second.front());
        EXPECT_LT(second.back(), third.front());
    }
}

TEST_F(Playback, ACallRecordsTheCharactersSpeechInTheFormatItWasStreamedIn)
{
    namespace saver = lumiaro::buddy::BuddyPlayFileSaveHelper;
    QTemporaryDir folder;
    // The session state is guarded by a mutex, so folder and start time change together under its
    // lock.
    const auto useFolder = [](const QString& path) {
        saver::SessionState& state = saver::sessionState();
        std::lock_guard lock(state.mutex);
        state.folder = path;
        state.beginTimeMs = 0;
    };
    useFolder(folder.path());
    // The server has to hold the setting before the client is initialized, because it is the fetch
    // after the reset that brings it in.
    server.control(
        "set_remote_config",
        {{"key", "voice-call"}, {"value", QJsonObject{{"saveTTSAudio", true}}}, {"switch", 1}});
    TidewireConfig::instance().resetForTests();
    TidewireConfig::instance().initialize("device", "0.1.8.513");
    // The config arrives asynchronously. The call must not begin before the switch is seen to be
    // on, or there would be nothing to record.
    ASSERT_TRUE(test::waitUntil(
        [] { return remoteConfigJson("voice-call").value("saveTTSAudio").toBool(); }));

    voice->call().beginVoiceCall();
    ASSERT_TRUE(voice->call().inCall());
    room.addRow(61);
    const QByteArray chunk = tone(440, 0.1, 0.3, 24000);
    playback().handleAudioStream(audioPacket(61, chunk, 24000), common::MSG_EVENT_REPLY_FINISH,
                                 "1");
    voice->call().endVoiceCall();
    // The file is written on the saver's thread pool after the call has ended, so the folder can
    // be listed only once the pool has run dry.
    saver::threadPool().waitForDone();
    // Folder and config are put back before the file is examined, so a failed assertion below does
    // not leave them set for later tests.
    useFolder({});
    TidewireConfig::instance().resetForTests();

    const QStringList files = QDir(folder.path()).entryList({"tts_*.wav"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << QDir(folder.path()).entryList().join(' ').toStdString();
    QFile file(folder.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // A plain 44-byte header and the samples: 0.1 s at 24 kHz is 4800 bytes, so the file has 4844.
    // The format fields below are read at their fixed offsets, which hold only for a header of
    // this shape.
    ASSERT_EQ(wav.size(), 44 + chunk.size());
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u); // channels
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 24000u); // sample rate
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u); // bits per sample
}

// The limit counts voices, not bytes. Touching the eleventh takes the audio from the one touched
// longest ago, and a later touch moves a voice back to the safe end of the list.
TEST_F(Playback, ElevenVoicesKeepTheAudioOfTheLastTen)
{
    testing_support::LogCapture log;
    for (qint64 id = 1; id <= 11; ++id) {
        room.addRow(id);
        room.rows[id].voiceAudio = QByteArray(100, 'a');
        room.rows[id].hasVoice = true;
        voice->lru().touch(id);
    }
    EXPECT_TRUE(room.rows[1].voiceAudio.isEmpty());
    // Only the samples are given up. The row is still marked as having a voice, so eviction does
    // not turn it into a row without one.
    EXPECT_TRUE(room.rows[1].hasVoice);
    for (qint64 id = 2; id <= 11; ++id)
        EXPECT_FALSE(room.rows[id].voiceAudio.isEmpty()) << id;
    EXPECT_EQ(log.count("touchVoiceAudioLru: 淘汰 element_msg_id=1, 释放 100 bytes"), 1);

    // The order was 2 to 11. Touching 2 moves it behind 11 instead of adding it twice, so 3
    // becomes the next to go.
    voice->lru().touch(2);
    EXPECT_EQ(voice->lru().order().last(), 2);
    EXPECT_EQ(voice->lru().order().first(), 3);
}

TEST_F(Playback, AVoiceBubbleReplaysFromItsAddressAndLaterStreamsKeepTheirOwnFormat)
{
    testing_support::LogCapture log;
    // The stream runs at 16 kHz; the replayed file is a WAV at 22050 Hz.
    room.addRow(21);
    playback().handleAudioStream(audioPacket(21, tone(1000, 0.3), 16000),
                                 common::MSG_EVENT_REPLY_FINISH, "1");
    // Cuts off what is left of the 16 kHz stream, so that the sound recorded later comes from the
    // replay.
    voice->replyPlayer()->stop();

    const QJsonObject said = server.control("say", {{"text", "你好，我在这里"}});
    room.addRow(22, said.value("url").toString().toStdString());
    QSignalSpy started(voice.get(), &lumiaro::ChatVoice::voiceDownloadStarted);
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceDownloadFinished);
    Recorder speakers;
    // With false as the second argument the click is handled as outside a call. The row has an
    // address but no audio yet, so the click leads to a download and playback follows when it is
    // done.
    EXPECT_EQ(voice->replay().toggleVoicePlayback(22, false),
              lumiaro::VoiceReplay::Toggle::Downloading);
    // A second click while it downloads starts nothing more.
    EXPECT_EQ(voice->replay().toggleVoicePlayback(22, false),
              lumiaro::VoiceReplay::Toggle::Downloading);
    EXPECT_EQ(log.count("downloadAndPlayVoice: 已在下载中，忽略 element_msg_id=22"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }, seconds(10)));
    EXPECT_EQ(started.size(), 1);
    const lumiaro::ChatMessage& replayed = room.rows[22];
    EXPECT_EQ(replayed.voice.tts_param().sample_rate(), 22050);
    // The stored audio is bare PCM. The header was parsed away and its rate went into the row, as
    // 22050 above shows; left in, it would be played as noise.
    EXPECT_NE(replayed.voiceAudio.left(4), QByteArray("RIFF"));
    // The finished signal tells of the download, not of sound, so the playback is waited for
    // separately.
    ASSERT_TRUE(test::waitUntil([&] { return rms(speakers.take()) > 0.01; }, seconds(10)));
    EXPECT_EQ(log.count("playVoiceMessage: 播放 element_msg_id=22"), 1);

    // A click on the bubble that plays pauses it.
    ASSERT_TRUE(test::waitUntil([&] { return playback().animatedElementId() == 22; }, seconds(5)));
    EXPECT_EQ(voice->replay().toggleVoicePlayback(22, false), lumiaro::VoiceReplay::Toggle::Paused);
    // The same click with true for a running call is refused, even though the row now holds audio
    // that could be played.
    EXPECT_EQ(voice->replay().toggleVoicePlayback(22, true),
              lumiaro::VoiceReplay::Toggle::RefusedInCall);

    // The next stream plays at its own rate: a 1 kHz tone is heard at 1 kHz, not shifted by the
    // replay's rate.
    room.addRow(23);
    // A fresh recorder, so the replayed voice does not count in the frequency measured below.
    Recorder after;
    for (int i = 0; i < 10; ++i)
        playback().handleAudioStream(audioPacket(23, tone(1000, 0.1), 16000),
                                     common::MSG_EVENT_VOICE_GENERATING, "2");
    // A second of speech plays in real time before it is heard whole.
    test::runEventsFor(milliseconds(1500));
    const QByteArray heard = after.take();
    ASSERT_GT(rms(heard), 0.01);
    // The neighbours are what a mix-up of rates would give. 16 kHz samples played at 22050 Hz turn
    // 1000 Hz into 1000 * 22050 / 16000 = 1378 Hz, and the opposite error gives 1000 * 16000 /
    // 22050 = 726 Hz.
    EXPECT_EQ(strongest(heard, 16000, {726, 1000, 1378}), 1000);
}

TEST_F(Playback, StoredAudioInAFormatOfItsOwnThatCannotPlayIsNotPlayedInTheStreamsFormat)
{
    testing_support::LogCapture log;
    room.addRow(24);
    // Plays a stream first, so that there is a 16 kHz, 16-bit format that a row without its own
    // can borrow.
    playback().handleAudioStream(audioPacket(24, tone(1000, 0.1), 16000),
                                 common::MSG_EVENT_REPLY_FINISH, "1");
    voice->replyPlayer()->stop();

    // A 24-bit file's samples, and a row that names none: the first stays silent, the second
    // borrows the stream's format.
    const struct {
        qint64 id;
        int bitDepth;
        int played;
    } cases[] = {{25, 24, 0}, {26, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        room.addRow(c.id);
        room.rows[c.id].voiceAudio = tone(1000, 0.1);
        // Rate and channels are valid in both rows, so the bit depth alone decides. Depth 24 is a
        // format of its own that cannot be played, while depth 0 means that the row names no
        // complete format.
        common::AudioParam& own = *room.rows[c.id].voice.mutable_tts_param();
        own.set_sample_rate(16000);
        own.set_channels(1);
        own.set_bit_depth(c.bitDepth);
        voice->replay().toggleVoicePlayback(c.id, false);
        const std::string line = "playVoiceMessage: 播放 element_msg_id=" + std::to_string(c.id);
        EXPECT_EQ(log.count(line), c.played);
        // Stops the playback of this case so that the next click meets a player at rest.
        voice->replyPlayer()->stop();
    }
    EXPECT_EQ(log.count("playVoiceMessage: 音频格式无效，无法回放 element_msg_id=25"), 1);
}

TEST_F(Playback, AReplyPausedOrCutOffEndsAndTheNextOneStartsAgain)
{
    QSignalSpy started(voice.get(), &lumiaro::ChatVoice::voiceReplyStarted);
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
    // Ten packets of 0.1 s give a full second of speech, long enough for the click or the rebuild
    // to hit a reply that is still playing.
    const auto streamSecond = [&](qint64 id) {
        room.addRow(id);
        for (int i = 0; i < 10; ++i)
            playback().handleAudioStream(audioPacket(id, tone(500, 0.1), 16000),
                                         common::MSG_EVENT_VOICE_GENERATING, "1");
    };

    // A click on the bubble that speaks pauses it: its reply has ended.
    streamSecond(31);
    ASSERT_TRUE(test::waitUntil([&] { return playback().animatedElementId() == 31; }, seconds(5)));
    // Ten packets belong to one reply, so the start is announced once and not per packet.
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(voice->replay().toggleVoicePlayback(31, false), lumiaro::VoiceReplay::Toggle::Paused);
    EXPECT_EQ(finished.size(), 1);

    // The next reply is announced again, and one cut off by an output rebuilt for a new device
    // ends as well.
    streamSecond(32);
    ASSERT_TRUE(test::waitUntil([&] { return started.size() == 2; }, seconds(5)));
    // The end must be announced during the rebuild itself: the count is read straight after it,
    // with no event loop run between.
    ASSERT_TRUE(voice->replyPlayer()->rebuildSink());
    EXPECT_EQ(finished.size(), 2);
    EXPECT_FALSE(playback().isVoiceReplyActive());
}

TEST_F(Playback, AnAddressThatFailsOrAMessageThatIsGoneEndsTheDownloadQuietly)
{
    testing_support::LogCapture log;
    QSignalSpy failed(voice.get(), &lumiaro::ChatVoice::voiceDownloadFailed);
    room.addRow(31,
                server.gatewayUrl("/tts/000000000000000000000000.wav").toString().toStdString());
    // The address leads to no file, so the download fails. The failure is told by one signal and
    // one log line, and the row stays in the room.
    voice->replay().toggleVoicePlayback(31, false);
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() == 1; }, seconds(10)));
    EXPECT_EQ(log.count("downloadAndPlayVoice: 下载失败 element_msg_id=31"), 1);

    const QJsonObject said = server.control("say", {{"text", "再见"}});
    room.addRow(32);
    voice->replay().downloadAndPlayVoice(32, said.value("url").toString());
    // The row goes before the event loop runs again, so the finished download is sure to find its
    // message missing.
    room.rows.remove(32);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return log.count("downloadAndPlayVoice: 下载完成但消息已不存在 element_msg_id=32") == 1;
        },
        seconds(10)));
    // Still the one failure from the first half: a message that has vanished is logged, but not
    // announced as a failed download.
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(Playback, AVoiceDownloadedDuringACallIsKeptButNotPlayedOverIt)
{
    testing_support::LogCapture log;
    const QJsonObject said = server.control("say", {{"text", "等一下"}});
    room.addRow(41, said.value("url").toString().toStdString());
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceDownloadFinished);
    // Clicked before the call; the file arrives once the call runs.
    ASSERT_EQ(voice->replay().toggleVoicePlayback(41, false),
              lumiaro::VoiceReplay::Toggle::Downloading);
    voice->call().beginVoiceCall();
    ASSERT_TRUE(voice->call().inCall());
    // The premise of the test: had the file arrived before the call began, the checks below would
    // say nothing about a download that ends during a call.
    ASSERT_EQ(finished.size(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 1; }, seconds(10)));
    // The audio is stored and counted in the list like that of any other voice, so a click after
    // the call need not fetch it again. Only the playback is left out.
    EXPECT_FALSE(room.rows[41].voiceAudio.isEmpty());
    EXPECT_EQ(voice->lru().order().last(), 41);
    EXPECT_EQ(log.count("playVoiceMessage: 播放 element_msg_id=41"), 0);
    EXPECT_FALSE(voice->replyPlayer()->isPlaying());
    voice->call().endVoiceCall();
}

TEST_F(Playback, TheLowVolumeHintComesAtMostOnceInItsIntervalAndNeverWithTheSpeakerUp)
{
    QSignalSpy hints(voice.get(), &lumiaro::ChatVoice::lowVolumeHintRequested);
    playback().maybeShowLowVolumeHint();
    EXPECT_EQ(hints.size(), 0); // speaker on at 80
    UserConfig::setSpeakerEnabled(false);
    // The request made while the speaker was on did not use up the interval, so this one shows the
    // hint. The next follows at once, falls within the interval and is swallowed.
    playback().maybeShowLowVolumeHint();
    playback().maybeShowLowVolumeHint();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(
        hints.at(0).at(0).toString(),
        QStringLiteral("检测到应用处于静音状态，可能听不清角色声音，建议调整应用音量不低于50%"));
}

// Three files make one reply as far as its end is concerned: each file announces a start, but the
// end comes once, when the queue is empty.
TEST_F(Playback, QueuedSpeechFilesPlayInTurnAndFinishOnce)
{
    testing_support::LogCapture log;
    QSignalSpy started(voice.get(), &lumiaro::ChatVoice::voiceReplyStarted);
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
    Recorder speakers;
    QStringList urls;
    for (const char* text : {"第一句话说完了", "第二句话说完了", "第三句话说完了"})
        urls << server.control("say", {{"text", text}}).value("url").toString();
    for (const QString& url : urls)
        playback().playTtsUrl(url);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(30)))
        << log.count("playTtsUrl");
    EXPECT_EQ(started.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log.count(("playTtsUrl: 正在播放: " + urls[i]).toStdString()), 1);
    // Time for a second end to be announced, which it must not be.
    test::runEventsFor(milliseconds(500));
    EXPECT_EQ(finished.size(), 1);
    // The text after << is built only when the expectation fails, so joining the whole log costs
    // nothing in a passing run.
    EXPECT_GT(loudest(speakers.take()), 0.02) << [&] {
        std::string all;
        for (const auto& line : log.lines())
            all += line + "\n";
        return all;
    }();
}

TEST_F(Playback, SpeechFilesMoveToTheDefaultOutputTheUserChooses)
{
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    // The first output must be settled before the change is watched for, so that finding it cannot
    // be mistaken for the user's choice.
    ASSERT_TRUE(test::waitUntil([&] { return !devices->isInitialOutputPending(); }, seconds(10)));
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
    playback().playTtsUrl(server.control("say", {{"text", "换了耳机"}}).value("url").toString());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(30)));
    // Looked up after a file has played, so the output already exists. The same object is checked
    // again below, which shows that it was moved to the new device.
    auto* output = playback().findChild<QAudioOutput*>();
    ASSERT_NE(output, nullptr);

    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    // The sink has to be loaded before it can be made the default. The spy stands before both
    // commands, so a quick change is not missed.
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
           QStringLiteral("sink_name=headset")});
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("headset")});
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }, seconds(10)));
    EXPECT_EQ(output->device().id(), QByteArray("headset"));
}

// Runs the same gap twice, because the end of the queue is announced by a different signal
// depending on whether the energy is gone. In neither case may the short silence between two files
// count as the end.
TEST_F(Playback, AFileQueuedInTheGapAfterAnotherPlaysOutBeforeTheQueueEnds)
{
    const QString first =
        server.control("say", {{"text", "第一句话说完了"}}).value("url").toString();
    const QString second =
        server.control("say", {{"text", "能量用完了，下次再聊吧"}}).value("url").toString();
    for (const bool energyGone : {false, true}) {
        SCOPED_TRACE(energyGone ? "a hang-up waits" : "no hang-up waits");
        makeVoice();
        testing_support::LogCapture log;
        // The flag is captured by value, so the callback does not depend on the loop variable
        // staying alive.
        playback().setEnergyHangupSource([energyGone] { return energyGone; });
        QSignalSpy replyDone(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
        QSignalSpy queueDone(voice.get(), &lumiaro::ChatVoice::ttsQueueFinished);
        playback().playTtsUrl(first);
        auto* player = playback().findChild<QMediaPlayer*>();
        ASSERT_NE(player, nullptr);
        // The second file comes just as the first one ends, within the gap before the next turn.
        int ended = 0;
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                         [&](QMediaPlayer::PlaybackState state) {
                             // The counter goes up only on a stop, as && skips it for other
                             // states. The first stop queues the second file from within the
                             // player's own signal, the earliest moment within the gap.
                             if (state == QMediaPlayer::StoppedState && ++ended == 1)
                                 playback().playTtsUrl(second);
                         });
        // Notes how many files had ended each time the queue reported its end. An end announced in
        // the gap would put a 1 in the list, and a repeated one would make it longer.
        QList<int> endedAtDone;
        QObject::connect(voice.get(),
                         energyGone ? &lumiaro::ChatVoice::ttsQueueFinished
                                    : &lumiaro::ChatVoice::voiceReplyFinished,
                         voice.get(), [&] { endedAtDone.append(ended); });
        ASSERT_TRUE(test::waitUntil([&] { return ended == 2; }, seconds(30)))
            << log.count("playTtsUrl");
        test::runEventsFor(milliseconds(500));
        // The queue is done once, when both files have played out.
        EXPECT_EQ(endedAtDone, QList<int>{2});
        EXPECT_EQ(log.count("playTtsUrl: 队列播放完成"), 1);
        // The signal of the other case must stay silent: a reply that ends normally does not
        // report the queue, and a waiting hang-up does not report the reply.
        EXPECT_EQ((energyGone ? replyDone : queueDone).size(), 0);
    }
}

TEST_F(Playback, AFileThePlayerCannotOpenEndsItsTurnAndTheQueueGoesOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile noise(folder.filePath(QStringLiteral("noise.wav")));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(5000, 'x'));
    // Closing writes the buffered bytes out, so the player finds the whole file when it opens it.
    noise.close();
    testing_support::LogCapture log;
    QSignalSpy finished(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);

    // The file exists and can be read, but 5000 times the letter x is no audio. This reaches the
    // player's own error path, unlike an address that cannot be fetched.
    playback().playTtsUrl(QUrl::fromLocalFile(noise.fileName()).toString());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }, seconds(10)))
        << log.count("playTtsUrl: 播放器错误");
    EXPECT_EQ(log.count("playTtsUrl: 播放器错误"), 1);

    // The next file is played, not left waiting behind the one that never played.
    const QString url = server.control("say", {{"text", "第一句话说完了"}}).value("url").toString();
    playback().playTtsUrl(url);
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() == 2; }, seconds(30)));
    EXPECT_EQ(log.count(("playTtsUrl: 正在播放: " + url).toStdString()), 1);
}

TEST_F(Playback, TheQueueEndsTheCallInsteadOfTheReplyWhileEnergyIsGone)
{
    bool energyGone = true;
    // Captured by reference, so that the change of the flag further down is seen by the same
    // callback.
    playback().setEnergyHangupSource([&] { return energyGone; });
    QSignalSpy queueDone(voice.get(), &lumiaro::ChatVoice::ttsQueueFinished);
    QSignalSpy replyDone(voice.get(), &lumiaro::ChatVoice::voiceReplyFinished);
    const QString url =
        server.control("say", {{"text", "能量用完了，下次再聊吧"}}).value("url").toString();
    playback().playTtsUrl(url);
    ASSERT_TRUE(test::waitUntil([&] { return !queueDone.isEmpty(); }, seconds(30)));
    EXPECT_TRUE(replyDone.isEmpty());

    // A file that cannot be fetched ends it as a failure.
    QSignalSpy queueFailed(voice.get(), &lumiaro::ChatVoice::ttsQueueFailed);
    playback().playTtsUrl(server.gatewayUrl("/tts/000000000000000000000000.wav").toString());
    ASSERT_TRUE(test::waitUntil([&] { return !queueFailed.isEmpty(); }, seconds(10)));
    // With the flag off again, the same file ends in the ordinary reply signal, so the choice is
    // not fixed by the earlier runs.
    energyGone = false;
    playback().playTtsUrl(url);
    ASSERT_TRUE(test::waitUntil([&] { return !replyDone.isEmpty(); }, seconds(30)));
}

TEST_F(Playback, TheCharactersSpeechReachesTheMouthSubstituteWhileItsMouthIsOn)
{
    Mouth mouth;
    playback().setMouthService(&mouth);
    room.addRow(41);
    const QByteArray chunk = tone(440, 0.1, 0.3, 16000);
    common::MsgInfo described = audioPacket(41, chunk, 16000);
    // Three packets with the same samples: one with its format, one without any, and one that has
    // a format but zero for rate and channels. The last two must both fall back to 24000 Hz and
    // one channel.
    common::MsgInfo bare = audioPacket(41, chunk, 16000);
    bare.mutable_msg_detail()->mutable_stream_msg_element()->mutable_audio()->clear_audio_param();
    common::MsgInfo noRate = audioPacket(41, chunk, 16000);
    auto& zero = *noRate.mutable_msg_detail()->mutable_stream_msg_element()->mutable_audio();
    zero.mutable_audio_param()->set_sample_rate(0);
    zero.mutable_audio_param()->set_channels(0);

    const struct {
        const char* what;
        const common::MsgInfo& packet;
        bool mouthOn;
        bool speakerOn;
        std::optional<Mouth::Feed> fed;
    } cases[] = {
        {"its own format", described, true, true, Mouth::Feed{chunk.size(), 16000, 1}},
        {"no format", bare, true, true, Mouth::Feed{chunk.size(), 24000, 1}},
        {"a format without rate", noRate, true, true, Mouth::Feed{chunk.size(), 24000, 1}},
        {"the mouth off", described, false, true, std::nullopt},
        {"the speaker off", described, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no feeds and sets both switches itself, so the cases do not depend
        // on their order.
        mouth.feeds.clear();
        mouth.enabled = c.mouthOn;
        UserConfig::setSpeakerEnabled(c.speakerOn);
        playback().handleAudioStream(c.packet, common::MSG_EVENT_VOICE_GENERATING, "1");
        // Speech is fed while the packet is handled, so the count can be read at once. Both
        // switches must be on: either one off means no feed at all.
        ASSERT_EQ(mouth.feeds.size(), c.fed ? 1u : 0u);
        if (c.fed) {
            EXPECT_EQ(mouth.feeds[0].bytes, c.fed->bytes);
            EXPECT_EQ(mouth.feeds[0].sampleRate, c.fed->sampleRate);
            EXPECT_EQ(mouth.feeds[0].channels, c.fed->channels);
        }
    }
    // The mouth is a local of this test while the voice belongs to the fixture, so the pointer is
    // taken back before the mouth goes.
    playback().setMouthService(nullptr);
}
