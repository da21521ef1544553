/*
 * Puts PCM through the voice's talk recognition against the local server and checks what comes
 * out: a message to send, a floating text, a notice or nothing. SetUp builds the voice, then a
 * test may queue faults that decide how the server answers its SentenceRecognition requests.
 * Answers arrive asynchronously, so the signal spies are set up before a take is handed over and
 * the test then waits for a signal or a log line.
 */
#include "VoiceRoom.h"

#include "audio/capture/TalkAudioCapture.h"
#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QSignalSpy>

using namespace voice_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

class Talk : public VoiceTest {
protected:
    void SetUp() override { makeVoice(); }

    /// Records a take while `pcm` plays into the microphone.
    QByteArray record(const QByteArray& pcm)
    {
        TalkAudioCapture& capture = *voice->talkCapture();
        // Capturing has to be under way before the player starts, or the beginning of the sound
        // would be missing from the take.
        EXPECT_TRUE(capture.startCapture());
        Player speech(QStringLiteral("microphone_feed"), pcm);
        speech.waitDone();
        // The sound server hands the last of it to the capture in its own time.
        test::runEventsFor(milliseconds(300));
        return capture.stopCapture();
    }
};

}

TEST_F(Talk, ATakeUnderTheMinimumIsDroppedBeforeRecognition)
{
    testing_support::LogCapture log;
    // In the format of tone(), 16-bit mono at 16 kHz, 6400 bytes are 3200 samples or 200 ms. The
    // limit itself counts as long enough.
    EXPECT_FALSE(TalkAudioCapture::isLongEnough(6399));
    EXPECT_TRUE(TalkAudioCapture::isLongEnough(6400));
    QSignalSpy notices(&voice->talk(), &lumiaro::TalkRecognition::noticeRequested);
    voice->talk().talkReleaseAndSend({}, {});
    // The log line marks the point where the empty take has been dropped. Without waiting for it,
    // the empty server record below could just mean that nothing had happened yet.
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("[Talk→ASR] 无缓冲音频，跳过语音识别") > 0; }));
    EXPECT_EQ(log.count("[Talk→ASR] 无缓冲音频，跳过语音识别"), 1);
    EXPECT_TRUE(server.record(QStringLiteral("SentenceRecognition")).isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(Talk, ASpokenTakeIsRecognisedAndSentAsTheUsersMessage)
{
    QSignalSpy sent(&voice->talk(), &lumiaro::TalkRecognition::sendRequested);
    QSignalSpy floated(&voice->talk(), &lumiaro::TalkRecognition::floatTextRequested);
    const QByteArray take = record(tone(300, 1.0));
    // One second of tone is 32000 bytes, so the take stays above the minimum even if the capture
    // misses a good part of it.
    ASSERT_GE(take.size(), 6400);
    voice->talk().talkReleaseAndSend(take, {});
    ASSERT_TRUE(test::waitUntil([&] { return sent.size() == 1; }, seconds(10)));

    const auto arrival = server.record(QStringLiteral("SentenceRecognition")).first();
    const auto sentReq = arrival.as<nexo::qz::e_proxy::SentenceRecognitionReq>();
    // Equal sizes show that the captured bytes reach the server whole, with nothing trimmed or
    // added.
    EXPECT_EQ(sentReq.audio_content().size(), size_t(take.size()));
    // There is no separate wait for the floating text: it has to be out by the time the send
    // request is seen.
    ASSERT_EQ(floated.size(), 1);
    const auto messages = sent.at(0).at(0).value<QList<lumiaro::ChatMessage>>();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].fromSpeech, 1);
    EXPECT_EQ(messages[0].inputSource, 1);
    EXPECT_EQ(messages[0].sender, lumiaro::ChatMessageSender::User);
    EXPECT_EQ(messages[0].text.text(), "今天打什么游戏好呢");
}

TEST_F(Talk, EveryFailureEndsInANoticeAndSendsNothing)
{
    const struct {
        const char* name;
        // Without a fault the server gives its normal answer.
        std::optional<test::Fault> fault;
        // The takes here are half a second, 16000 bytes, so none of them ends early for being too
        // short.
        QByteArray take;
        QString notice;
        bool followedByCause = false; ///< the notice goes on with the failure's own text
    } cases[] = {
        {"silence", std::nullopt, QByteArray(16000, '\0'), QStringLiteral("未识别到语音内容")},
        {"server error", test::Fault{.funRet = -1, .errMsg = QStringLiteral("服务繁忙")},
         tone(300, 0.5), QStringLiteral("语音识别请求失败: 服务繁忙")},
        {"unparsable", test::Fault{.buffer = std::string("\xff\xff\xff", 3)}, tone(300, 0.5),
         QStringLiteral("语音识别失败，请重试")},
        {"transport failure", test::Fault{.httpStatus = 502}, tone(300, 0.5),
         QStringLiteral("语音识别请求失败: "), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            server.fault(QStringLiteral("SentenceRecognition"), *c.fault);
        // Both spies are new in each round, so the counts start at zero and a signal from the case
        // before cannot satisfy this one.
        QSignalSpy sent(&voice->talk(), &lumiaro::TalkRecognition::sendRequested);
        QSignalSpy notices(&voice->talk(), &lumiaro::TalkRecognition::noticeRequested);
        voice->talk().talkReleaseAndSend(c.take, {});
        ASSERT_TRUE(test::waitUntil([&] { return notices.size() == 1; }, seconds(10)));
        const QString notice = notices.at(0).at(0).toString();
        if (c.followedByCause) {
            EXPECT_TRUE(notice.startsWith(c.notice)) << notice.toStdString();
            EXPECT_GT(notice.size(), c.notice.size()) << notice.toStdString();
        } else {
            EXPECT_EQ(notice, c.notice);
        }
        EXPECT_TRUE(sent.isEmpty());
    }
}

TEST_F(Talk, TakesAreSentInTheOrderTheyWereSpokenWhateverOrderTheirRecognitionsReturn)
{
    testing_support::LogCapture log;
    nexo::qz::e_proxy::SentenceRecognitionRsp second;
    second.set_text("第二句");
    const QString recognition = QStringLiteral("SentenceRecognition");
    // The first take is long and its answer comes late; the short one after it is answered at
    // once.
    server.fault(recognition, {.hold = true});
    // Faults are used up in the order they were queued: the first request is held, the second gets
    // this text.
    server.fault(recognition, {.buffer = second.SerializeAsString()});
    QSignalSpy sent(&voice->talk(), &lumiaro::TalkRecognition::sendRequested);
    QSignalSpy floated(&voice->talk(), &lumiaro::TalkRecognition::floatTextRequested);

    voice->talk().talkReleaseAndSend(tone(300, 2.0), {});
    // The first request must have reached the server before the second take goes out, or the short
    // take could meet the held answer.
    ASSERT_TRUE(test::waitUntil([&] { return server.record(recognition).size() == 1; }));
    voice->talk().talkReleaseAndSend(tone(300, 0.5), {});
    // Its answer has come once it is either held back or handed on.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return log.count("[Talk→ASR] 前一段语音尚未识别完成，本段结果稍后按说话顺序发出") == 1
                   || !sent.isEmpty();
        },
        seconds(10)));
    // A send that came too early also ends the wait above, so it is reported here and not as a
    // timeout.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(floated.isEmpty());

    server.release(recognition);
    ASSERT_TRUE(test::waitUntil([&] { return sent.size() == 2; }, seconds(10)));
    const auto textOf = [&](int at) {
        return sent.at(at).at(0).value<QList<lumiaro::ChatMessage>>().value(0).text.text();
    };
    EXPECT_EQ(textOf(0), "今天打什么游戏好呢");
    EXPECT_EQ(textOf(1), "第二句");
    ASSERT_EQ(floated.size(), 2);
    EXPECT_EQ(floated.at(0).at(0).value<nexo::qz::common::TextMsgContent>().text(),
              "今天打什么游戏好呢");
}
