/*
 * Drives voice calls from sound device to server and back, and checks what arrives at each end. A
 * Player puts a tone into a virtual microphone, the call sends it over its audio socket, and
 * callFrames() gives back the messages the server got, while room collects transcripts and reply
 * rows. Fixture order matters: timings must be final before makeVoice() takes them, and a test
 * clears the server's record before it triggers what it wants to measure. Most outcomes arrive
 * through the event loop, so tests poll with waitUntil(), or let events run for a fixed time to
 * show that nothing more happens.
 */
#include "VoiceRoom.h"

#include "audio/capture/RawAudioCapture.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "game/BuddyPlayStatus.h"
#include "game/session/PlayVision.h"
#include "net/NyoWebSocketClient.h"
#include "support/LogCapture.h"
#include "support/SoundServerProcess.h"
#include "support/server/Wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <csignal>
#include <unistd.h>

using namespace voice_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// Joins the PCM of the frames in the order given, so a tone spread over many frames can be
// measured as one signal. It reads element 0 unchecked, so a frame must hold at least one element;
// an empty list gives an empty array.
QByteArray joinedAudio(const std::vector<nexo::qz::e_chat_server::SendMessageReq>& frames)
{
    QByteArray all;
    for (const auto& frame : frames)
        all.append(QByteArray::fromStdString(
            frame.msg_info().msg_detail().msg_elements(0).audio().audio_content()));
    return all;
}

// True just for a whole frame of zeros. The size test is needed because an empty payload also has
// no non-zero byte and would otherwise pass as silence. At 16000 two-byte samples a second, 320
// bytes are 10 ms.
bool isSilence(const nexo::qz::e_chat_server::SendMessageReq& frame)
{
    const std::string& pcm = frame.msg_info().msg_detail().msg_elements(0).audio().audio_content();
    return pcm.size() == 320 && pcm.find_first_not_of('\0') == std::string::npos;
}

/// Speech that the server hears, then a pause that makes it answer.
QByteArray utterance()
{
    // The zeros are 32000 bytes, one second of 16-bit mono at 16 kHz.
    return tone(300, 1.0, 0.3) + QByteArray(16000 * 2, '\0');
}

// Starts each test inside a call whose audio socket is already connected. A failed ASSERT in
// SetUp() makes GoogleTest skip the test body, so tests may use audioSocket() without checking the
// connection again.
class Call : public VoiceTest {
protected:
    void SetUp() override
    {
        makeVoice(timings);
        voice->call().beginVoiceCall();
        ASSERT_TRUE(voice->call().inCall());
        // The call counts as begun before its socket is up, so the connection has to be awaited
        // separately.
        ASSERT_TRUE(test::waitUntil([&] { return voice->call().audioSocket()->isConnected(); },
                                    seconds(20)));
    }

    // Set during construction and read in SetUp(), which leaves a derived fixture's constructor
    // the chance to change it in between.
    lumiaro::VoiceTimings timings = shortTimings();
};

/// A game vision that has a clip waiting: two chunks, the second with the newest frame's picture.
class WaitingClip : public lumiaro::buddy::PlayVision {
public:
    void requestPermission(const QString&, QObject*,
                           std::function<void(lumiaro::buddy::PermissionStatus)>) override
    {
    }
    platform::WindowHandle findGameWindow(int) override { return platform::WindowHandle::none; }
    int startCapture(platform::WindowHandle) override { return 1; }
    void stopCapture() override {}
    bool captureRunning() const override { return false; }
    void startDetect(int, const QString&, const QString&, const QString&, const QString&) override
    {
    }
    void stopDetect() override {}
    void resetSpeechVideo() override { chunks.clear(); }
    void onSpeechStart(const QString&) override {}
    // Hands the chunks over and leaves the list empty, so a second call returns nothing. That is
    // what makes a repeated clip in a later frame the caller's doing and not this fake's.
    std::vector<lumiaro::buddy::SpeechVideoChunk> takeSpeechVideo() override
    {
        return std::exchange(chunks, {});
    }

    // QByteArrayLiteral keeps the leading zero bytes, where a plain C string would end at the
    // first one. The two chunks differ in event, picture and times so that a test can tell which
    // chunk a sent value came from.
    std::vector<lumiaro::buddy::SpeechVideoChunk> chunks{
        {.h264 = QByteArrayLiteral("\0\0\0\1first"), .wallTimeMs = 1700000000100, .event = 1},
        {.h264 = QByteArrayLiteral("\0\0\0\1second"),
         .jpeg = "picture",
         .wallTimeMs = 1700000000200,
         .event = 2,
         .captureTimeMs = 1700000000050},
    };
};

/// A grace period that outlasts the reply on a busy machine.
class CallWithLongGrace : public Call {
protected:
    // GoogleTest calls SetUp() after construction, so this value is in place when makeVoice() gets
    // the timings.
    CallWithLongGrace() { timings.socketGrace = seconds(20); }
};

}

TEST_F(Call, SpeechInTheMicrophoneReachesTheServerInWholeFramesAndTheSpokenReplyPlays)
{
    testing_support::LogCapture log;
    // Recording starts before the speech is played, so the beginning of the reply cannot be
    // missed.
    Recorder speakers;
    Player speech(QStringLiteral("microphone_feed"), utterance());

    ASSERT_TRUE(test::waitUntil([&] { return room.finishedRounds == 1; }, seconds(30)))
        << log.count("handleAudioStream");
    const auto frames = callFrames();
    ASSERT_FALSE(frames.empty());
    for (const auto& frame : frames) {
        const auto& element = frame.msg_info().msg_detail().msg_elements(0);
        // A message may carry several frames at once: 640 bytes pass, 500 would not.
        EXPECT_EQ(element.audio().audio_content().size() % 320, 0u);
        EXPECT_EQ(element.msg_type(), common::MSG_TYPE_AUDIO_STREAM);
        EXPECT_EQ(element.audio().audio_param().sample_rate(), 16000);
        EXPECT_EQ(frame.chat_mode(), common::CHAT_MODE_VOICE_CALL);
        EXPECT_EQ(frame.voice_session_id(), voice->call().voiceSessionId().toStdString());
        EXPECT_EQ(frame.msg_info().chat_room_id(), room.chatRoomId().toStdString());
    }
    // What the microphone heard is the tone the test played.
    EXPECT_EQ(strongest(joinedAudio(frames), 16000, {200, 300, 440, 1000}), 300);
    EXPECT_EQ(room.transcripts.size(), 1);

    // The reply's speech is written into its row and heard from the speakers.
    ASSERT_EQ(room.rows.size(), 1);
    const lumiaro::ChatMessage& reply = room.rows.first();
    EXPECT_TRUE(reply.hasVoice);
    EXPECT_GT(reply.voiceAudio.size(), 16000);
    // With an address of its own the voice keeps the duration the server gave.
    EXPECT_FALSE(reply.voice.tts_url().empty());
    EXPECT_EQ(log.count("erase=YES"), 1);
    // A filled row does not prove that sound came out, so the speakers are polled until they are
    // clearly louder than silence.
    ASSERT_TRUE(test::waitUntil([&] { return rms(speakers.take()) > 0.01; }, seconds(10)));
}

TEST_F(Call, AWaitingClipRidesInTheNextAudioFrameOnce)
{
    testing_support::LogCapture log;
    WaitingClip clip;
    play.setVision(&clip);
    Player speech(QStringLiteral("microphone_feed"), tone(440, 3.0, 0.3));
    // Picks the frames that carry a payload. It reads the server's record afresh on each call, so
    // it can serve both as the wait condition and for the final check.
    const auto withVideo = [&] {
        std::vector<nexo::qz::e_chat_server::SendMessageReq> found;
        for (const auto& frame : callFrames())
            if (frame.msg_info().payload_size() > 0)
                found.push_back(frame);
        return found;
    };
    ASSERT_TRUE(test::waitUntil([&] { return !withVideo().empty(); }));
    const std::size_t sent = callFrames().size();
    // At least six more frames must follow, which gives a clip that was wrongly sent twice the
    // time to show up. With 12 frames sent, the wait ends at 18.
    ASSERT_TRUE(test::waitUntil([&] { return callFrames().size() > sent + 5; }));
    // The clip is a local and play belongs to the fixture, so it is detached before it goes out of
    // scope.
    play.setVision(nullptr);

    const auto frames = withVideo();
    ASSERT_EQ(frames.size(), 1u);
    const auto& info = frames[0].msg_info();
    ASSERT_EQ(info.payload_size(), 2);
    for (const auto& item : info.payload()) {
        EXPECT_EQ(item.payload_type(), common::PAYLOAD_DATA_TYPE_VIDEO);
        EXPECT_EQ(item.video().video_type(), common::VIDEO_TYPE_H264);
    }
    // The explicit length of 9, four prefix bytes and five letters, is needed because the string
    // starts with zero bytes.
    EXPECT_EQ(info.payload(0).video().data(), std::string("\0\0\0\1first", 9));
    EXPECT_EQ(info.payload(0).video().event(), common::VIDEO_EVENT_BEGIN);
    EXPECT_FALSE(info.payload(0).video().has_video_frames());
    EXPECT_EQ(info.payload(1).video().event(), common::VIDEO_EVENT_END);
    EXPECT_EQ(info.payload(1).video().video_frames().image_type(), common::PAYLOAD_IMAGE_TYPE_JPG);
    EXPECT_EQ(info.payload(1).video().video_frames().image_data(), "picture");
    // The time comes from the first chunk's wallTimeMs, not from the second chunk's 1700000000200
    // or its capture time.
    EXPECT_EQ(info.ext_info().at("payload_time"), "1700000000100");
    // The log line checked below reports a start time of 0, and in that case the key is left out
    // instead of being sent as zero.
    EXPECT_FALSE(info.ext_info().contains("session_start_time"));
    EXPECT_EQ(log.count("高清 JPG 已附加到第 2/2 帧 (jpgBytes=7, wallclock_ms=1700000000200)"), 1);
    EXPECT_EQ(
        log.count("附加视频 payload: total=2 session_start_time=0 payload_time=1700000000100"), 1);
}

TEST_F(Call, HangingUpDropsTheClipsThatWait)
{
    testing_support::LogCapture log;
    WaitingClip clip;
    play.setVision(&clip);
    voice->call().endVoiceCall();
    play.setVision(nullptr);
    // takeSpeechVideo() empties the list too, so this alone would not tell a dropped clip from a
    // sent one; the log line does.
    EXPECT_TRUE(clip.chunks.empty());
    EXPECT_EQ(log.count("待发送视频帧已清空"), 1);
}

TEST_F(Call, MutingSendsThirtyFramesOfSilenceAndThenNothing)
{
    // The tone must outlast both muted waits, 1100 ms together, so that there is still something
    // to hear after unmuting.
    Player speech(QStringLiteral("microphone_feed"), tone(440, 6.0, 0.3));
    ASSERT_TRUE(test::waitUntil([&] { return rms(joinedAudio(callFrames())) > 0.05; }));
    // Cleared just before muting, so the frames counted below start at the mute.
    server.clearRecord();
    voice->call().setMicMuted(true);
    // The thirty frames go out at the capture's pace, and then nothing more may follow.
    test::runEventsFor(milliseconds(800));

    const auto frames = callFrames();
    // Must be fatal: the loops subtract 30 from an unsigned size, and with 29 frames the result
    // would wrap to a huge index.
    ASSERT_GE(frames.size(), 30u);
    // What was captured before the mute may still go out first; the silence comes last.
    for (std::size_t i = 0; i < frames.size() - 30; ++i)
        EXPECT_FALSE(isSilence(frames[i])) << i;
    // With 34 frames, 0 to 3 must hold sound and 4 to 33 silence. A thirty-first silent frame
    // would fall into the loop above and fail there, so the count is checked exactly.
    for (std::size_t i = frames.size() - 30; i < frames.size(); ++i)
        EXPECT_TRUE(isSilence(frames[i])) << i;

    // Muting again sends nothing; unmuting lets the tone through again.
    server.clearRecord();
    voice->call().setMicMuted(true);
    // Time for frames to go out, which they must not.
    test::runEventsFor(milliseconds(300));
    EXPECT_TRUE(callFrames().empty());
    voice->call().setMicMuted(false);
    EXPECT_TRUE(test::waitUntil([&] { return rms(joinedAudio(callFrames())) > 0.05; }));
}

TEST_F(Call, RedialWithinTheGraceReusesTheSocketAndLaterOpensANewOne)
{
    testing_support::LogCapture log;
    // The record keeps a connection after it closes, so it counts how often a socket was opened;
    // socketCount() below tells how many are open now.
    ASSERT_EQ(server.record(QStringLiteral("ws/voice")).size(), 1);
    voice->call().endVoiceCall();
    EXPECT_FALSE(voice->call().inCall());
    test::runEventsFor(milliseconds(300));
    voice->call().beginVoiceCall();
    EXPECT_EQ(log.count("宽限期内重新拨号，取消延迟关闭并复用音频副连接 (connected=1)"), 1);
    // Past the first hang-up's grace, which the redial cancelled: the socket must stay.
    test::runEventsFor(shortTimings().socketGrace + milliseconds(500));
    EXPECT_TRUE(voice->call().audioSocket()->isConnected());
    EXPECT_EQ(server.record(QStringLiteral("ws/voice")).size(), 1);

    voice->call().endVoiceCall();
    // Nobody redials this time, so the grace runs out and the server sees the socket close. The
    // next call then has to open a second one.
    ASSERT_TRUE(test::waitUntil([&] { return server.socketCount(QStringLiteral("voice")) == 0; }));
    EXPECT_EQ(log.count("audioWsCloseDelay: 宽限期结束，关闭音频副连接"), 1);
    voice->call().beginVoiceCall();
    ASSERT_TRUE(test::waitUntil([&] { return voice->call().audioSocket()->isConnected(); }));
    EXPECT_EQ(server.record(QStringLiteral("ws/voice")).size(), 2);
}

TEST_F(CallWithLongGrace, TheReplyTailAfterAHangUpIsStillHandled)
{
    testing_support::LogCapture log;
    Player speech(QStringLiteral("microphone_feed"), utterance());
    ASSERT_TRUE(test::waitUntil([&] { return !room.transcripts.isEmpty(); }, seconds(30)));
    // Hangs up between the transcript and the end of the round, so the rest of the reply arrives
    // after the call. The 20-second grace outlasts the 10-second wait that follows.
    voice->call().endVoiceCall();
    ASSERT_TRUE(test::waitUntil([&] { return room.finishedRounds == 1; }, seconds(10)));
    EXPECT_GE(log.count("audioWsGrace: 宽限期内收到下行尾包"), 1);
}

TEST_F(Call, DeviceChangesInAWindowAreMergedIntoOneRebuild)
{
    testing_support::LogCapture log;
    // The calls pass (1,0), (0,0) and (0,1). No single one asks for both sides, so the "input=1,
    // output=1" expected below can only come from merging them.
    for (int i = 0; i < 3; ++i)
        voice->devices().scheduleAudioDeviceRebuild(i == 0, i == 2);
    // Input is held back from the moment a rebuild is scheduled, not just while it runs, and is
    // released when it has ended.
    EXPECT_TRUE(voice->devices().holdsBackInput());
    ASSERT_TRUE(test::waitUntil([&] { return log.count("设备重建结束") == 1; }, seconds(5)));
    EXPECT_EQ(log.count("设备变化合并后重建"), 1);
    EXPECT_EQ(log.count("input=1, output=1"), 1);
    EXPECT_EQ(log.count("inputAvailable=1, outputAvailable=1"), 1);
    EXPECT_FALSE(voice->devices().holdsBackInput());

    // Frames flow again after the rebuild.
    server.clearRecord();
    Player speech(QStringLiteral("microphone_feed"), tone(440, 3.0, 0.3));
    EXPECT_TRUE(test::waitUntil([&] { return rms(joinedAudio(callFrames())) > 0.05; }));
}

TEST_F(Call, ANewDefaultMicrophoneMidCallIsTakenByTheRebuild)
{
    testing_support::LogCapture log;
    const QString sink = pactl(
        {"load-module", "module-null-sink", "sink_name=headset_feed", "rate=16000", "channels=1"});
    // Presents the monitor of the new sink as a microphone, so whatever is played into
    // headset_feed is heard by a capture on "headset".
    const QString source =
        pactl({"load-module", "module-remap-source", "source_name=headset",
               "master=headset_feed.monitor", "source_properties=device.description=Headset"});
    ASSERT_FALSE(source.isEmpty());
    pactl({"set-default-source", "headset"});
    voice->devices().scheduleAudioDeviceRebuild(true, false);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("设备重建结束") == 1; }, seconds(10)));
    EXPECT_FALSE(voice->devices().isInputUnavailable());

    server.clearRecord();
    // Played into the new feed, not microphone_feed, so the tone reaches the server only if the
    // capture has moved to the new default device.
    Player speech(QStringLiteral("headset_feed"), tone(440, 3.0, 0.3));
    EXPECT_TRUE(test::waitUntil([&] { return rms(joinedAudio(callFrames())) > 0.05; }));
}

TEST_F(Call, ARemovedMicrophoneEitherRebuildsOrEndsTheCallsInput)
{
    testing_support::LogCapture log;
    QSignalSpy failed(voice.get(), &lumiaro::ChatVoice::callAudioDeviceFailed);
    QSignalSpy levels(voice.get(), &lumiaro::ChatVoice::userVoiceAmplitudeChanged);
    const QStringList modules = pactl({"list", "short", "modules"}).split('\n');
    for (const QString& line : modules) {
        // Each line of the list starts with the module's index, followed by a tab; that index is
        // what unload-module takes.
        if (line.contains("source_name=microphone"))
            pactl({"unload-module", line.section('\t', 0, 0)});
    }
    ASSERT_TRUE(test::waitUntil([&] { return log.count("设备重建结束") >= 1; }, seconds(15)));
    // Either outcome is valid, depending on whether the rebuild finds another input. Without one,
    // the failure is reported once and the last level sent is 0, so no stale amplitude remains.
    // The call itself goes on in both cases.
    if (voice->devices().isInputUnavailable()) {
        EXPECT_EQ(failed.size(), 1);
        ASSERT_FALSE(levels.isEmpty());
        EXPECT_EQ(levels.last().at(0).toDouble(), 0.0);
    } else {
        EXPECT_TRUE(voice->devices().isCallCaptureRunning());
    }
    EXPECT_TRUE(voice->call().inCall());
}

TEST_F(Call, AKilledSoundServerMarksBothSidesUnavailableWithoutHanging)
{
    QSignalSpy failed(voice.get(), &lumiaro::ChatVoice::callAudioDeviceFailed);
    const pid_t soundServer = testing_support::soundServerPid();
    // Guards the kill below: a pid of 0 would signal the test's own process group, and -1 nearly
    // every process it may signal.
    ASSERT_GT(soundServer, 0);
    ::kill(soundServer, SIGKILL);
    ASSERT_TRUE(test::waitUntil(
        [&] { return voice->devices().isInputUnavailable() && !failed.isEmpty(); }, seconds(20)));
    QElapsedTimer clock;
    clock.start();
    voice->call().endVoiceCall();
    // Hanging up runs synchronously here, so the clock measures whether it blocks on a sound
    // server that no longer answers.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(voice->call().inCall());
}

TEST_F(VoiceTest, ACallThatCannotReachTheServerSaysSoAndOneThatDoesNot)
{
    lumiaro::VoiceTimings timings = shortTimings();
    timings.callConnect = milliseconds(1500);
    makeVoice(timings);
    // Both spies are attached before the call begins, so no early signal is lost.
    QSignalSpy connected(&voice->call(), &lumiaro::VoiceCallSession::callConnected);
    QSignalSpy failed(&voice->call(), &lumiaro::VoiceCallSession::callConnectFailed);
    voice->call().beginVoiceCall();
    ASSERT_TRUE(test::waitUntil([&] { return connected.size() == 1; }, seconds(20)));
    test::runEventsFor(timings.callConnect + milliseconds(300));
    EXPECT_TRUE(failed.isEmpty()) << "a call that connected did not fail";
    voice->call().endVoiceCall();
    // Lets the grace of the first call run out, so the second call cannot reuse its socket and
    // must connect anew.
    test::runEventsFor(timings.socketGrace + milliseconds(300));

    server.kill();
    voice->call().beginVoiceCall();
    // Being in a call does not depend on the server; the failure is reported later, when the 1500
    // ms limit has passed.
    ASSERT_TRUE(voice->call().inCall());
    EXPECT_TRUE(test::waitUntil([&] { return failed.size() == 1; }, seconds(10)))
        << "a call whose server is gone said nothing";
    EXPECT_EQ(connected.size(), 1);
    voice->call().endVoiceCall();
}

TEST_F(VoiceTest, ACallWhoseSocketIsLostGoesOnWhenItComesBackAndFailsWhenItDoesNot)
{
    lumiaro::VoiceTimings timings = shortTimings();
    // Longer than the socket's own wait before it reconnects.
    timings.callConnect = milliseconds(6000);
    makeVoice(timings);
    QSignalSpy connected(&voice->call(), &lumiaro::VoiceCallSession::callConnected);
    QSignalSpy failed(&voice->call(), &lumiaro::VoiceCallSession::callConnectFailed);
    voice->call().beginVoiceCall();
    ASSERT_TRUE(test::waitUntil([&] { return connected.size() == 1; }, seconds(20)));

    NyoWebSocketClient& socket = *voice->call().audioSocket();
    server.dropSockets("voice");
    // The loss must be seen first, or the next wait would be satisfied at once by the old
    // connection.
    ASSERT_TRUE(test::waitUntil([&] { return !socket.isConnected(); }, seconds(20)));
    ASSERT_TRUE(test::waitUntil([&] { return socket.isConnected(); }, seconds(20)));
    // Runs past the 6000 ms limit counted from the loss, so a limit that the reconnect failed to
    // cancel would show up as a failure.
    test::runEventsFor(timings.callConnect + milliseconds(300));
    EXPECT_TRUE(failed.isEmpty()) << "a call whose socket came back failed";
    // The signal comes once for the first connection and once more for the reconnect.
    EXPECT_EQ(connected.size(), 2);
    EXPECT_TRUE(voice->call().inCall());

    server.kill();
    EXPECT_TRUE(test::waitUntil([&] { return failed.size() == 1; }, seconds(20)))
        << "a call whose socket never came back said nothing";
    // Ten more seconds leave room for further reconnect attempts, which must not report the same
    // failure again.
    test::runEventsFor(timings.callConnect + seconds(4));
    EXPECT_EQ(failed.size(), 1) << "the failed attempts to come back each failed the call again";
    voice->call().endVoiceCall();
}
