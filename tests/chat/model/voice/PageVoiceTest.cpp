#include "VoiceRoom.h"

#include "audio/capture/DefaultAudioDevices.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/voice/VoiceCallController.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/CallDeviceRecovery.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/toast/ToastWidget.h"

#include <QSignalSpy>
#include <QWidget>

using namespace voice_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr milliseconds kFallback{400};

/// The program's devices, except that the call's capture finds no microphone.
class NoCallMicrophone : public DefaultAudioDevices {
public:
    QAudioDevice defaultInputDevice() const override { return {}; }
    QAudioDevice defaultOutputDevice() const override
    {
        return AudioDeviceWatcher::instance()->defaultOutputDevice();
    }
};

/// A page with the chat input, the room's view model and the page's voice controller.
class PageVoice : public VoiceTest {
protected:
    /// Without `callMicrophone` the room's captures cannot open one, while the call button still
    /// sees the microphone of the device cache.
    explicit PageVoice(bool callMicrophone = true)
    {
        page.resize(1280, 720);
        if (!callMicrophone) {
            noCallMicrophone = std::make_unique<NoCallMicrophone>();
            DefaultAudioDevices::setProcess(noCallMicrophone.get());
        }
        viewModel = new lumiaro::ChatRoomViewModel(nullptr, play, callVolume, globalVolume, &page);
        DefaultAudioDevices::setProcess(nullptr);
        input = new lumiaro::ChatInputWidget(play, viewModel->callVolume(),
                                             viewModel->globalVolume(), &page);
        input->setGeometry(0, 520, 1280, 200);
        openRoom(*viewModel);
        controller =
            new lumiaro::VoiceCallController(&page, viewModel, input,
                                             {.pageSession = [] { return std::string("s1"); },
                                              .botId = [this] { return room.agentId(); },
                                              .botName = [] { return QStringLiteral("林汐"); }},
                                             kFallback);
        page.show();
        // The call button needs a microphone, which the device cache knows after its first probe.
        EXPECT_TRUE(test::waitUntil(
            [] { return AudioDeviceWatcher::instance()->hasUsableInputDevice(); }, seconds(10)));
    }

    int systemRows() const
    {
        int count = 0;
        const lumiaro::MessageListModel& model = *viewModel->messageModel();
        for (int row = 0; row < model.rowCount(); ++row)
            count += model.messageAt(row).sender == lumiaro::ChatMessageSender::System;
        return count;
    }

    std::unique_ptr<NoCallMicrophone> noCallMicrophone;
    QWidget page;
    lumiaro::ChatInputWidget* input;
    lumiaro::ChatRoomViewModel* viewModel;
    lumiaro::VoiceCallController* controller;
};

class PageVoiceWithoutCallMicrophone : public PageVoice {
protected:
    PageVoiceWithoutCallMicrophone()
        : PageVoice(false)
    {
    }
};

}

TEST_F(PageVoice, TheCallButtonStartsACallAndAnEndFromElsewhereStopsItOnce)
{
    testing_support::LogCapture log;
    input->setCallActive(true);
    ASSERT_TRUE(input->isCallActive());
    EXPECT_FALSE(viewModel->voiceSessionId().isEmpty());
    EXPECT_EQ(log.count("callToggle: 1"), 1);

    // A capture error during the call ends it without a toast or a notice.
    const int before = systemRows();
    emit viewModel->voiceCaptureError(QStringLiteral("麦克风采集已中断"));
    EXPECT_TRUE(viewModel->voiceSessionId().isEmpty());
    EXPECT_FALSE(input->isCallActive());
    EXPECT_EQ(input->inputType(), lumiaro::ChatInputWidget::InputType::Text);
    // Once from the error, and once more, only logged, from the button that it turned off.
    EXPECT_EQ(log.count("stopVoiceCall"), 2);
    EXPECT_EQ(log.count("stopVoiceCall return"), 1);
    EXPECT_EQ(systemRows(), before);
    EXPECT_EQ(ToastWidget::current(), nullptr);
}

TEST_F(PageVoice, ACaptureErrorOutsideACallShowsOneToastAndOneNotice)
{
    const int before = systemRows();
    emit viewModel->voiceCaptureError(
        QStringLiteral("未检测到麦克风设备，请插入耳机或麦克风后重试"));
    EXPECT_EQ(systemRows(), before + 1);
    EXPECT_NE(ToastWidget::current(), nullptr);
}

TEST_F(PageVoiceWithoutCallMicrophone, ACallWhoseMicrophoneCannotOpenEndsAndSaysWhy)
{
    const int before = systemRows();
    input->setCallActive(true);
    EXPECT_TRUE(viewModel->voiceSessionId().isEmpty());
    EXPECT_FALSE(input->isCallActive());
    ASSERT_EQ(systemRows(), before + 1);
    const lumiaro::MessageListModel& model = *viewModel->messageModel();
    EXPECT_EQ(model.messageAt(model.rowCount() - 1).text.text(),
              "未检测到麦克风设备，请插入耳机或麦克风后重试");
    EXPECT_NE(ToastWidget::current(), nullptr);
}

TEST_F(PageVoice, AFailedDeviceHangsUpOnlyTheCallItBelongsTo)
{
    testing_support::LogCapture log;
    input->setCallActive(true);
    ASSERT_FALSE(viewModel->voiceSessionId().isEmpty());
    // A failure while both sides still work hangs up nothing. The hang-up is queued: the quiet
    // time after each failure gives one the chance to come, which it must not.
    emit viewModel->callAudioDeviceFailed();
    test::runEventsFor(milliseconds(100));
    EXPECT_FALSE(viewModel->voiceSessionId().isEmpty());

    // A failure reported for a call that was replaced meanwhile does nothing either.
    viewModel->voice()->voice().devices().markOutputUnavailable();
    emit viewModel->callAudioDeviceFailed();
    viewModel->voice()->beginVoiceCall();
    viewModel->voice()->voice().devices().markOutputUnavailable();
    test::runEventsFor(milliseconds(100));
    EXPECT_FALSE(viewModel->voiceSessionId().isEmpty());
    EXPECT_EQ(log.count("通话音频设备不可用，挂断电话"), 0);

    emit viewModel->callAudioDeviceFailed();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("通话音频设备不可用，挂断电话") > 0; }));
    EXPECT_EQ(log.count("通话音频设备不可用，挂断电话: inputUnavailable=0, outputUnavailable=1"),
              1);
    EXPECT_TRUE(viewModel->voiceSessionId().isEmpty());
    EXPECT_FALSE(input->isCallActive());
}

TEST_F(PageVoice, ALostPlaybackEndIsMadeUpOnceAfterTheRound)
{
    QSignalSpy finished(controller, &lumiaro::VoiceCallController::ttsPlaybackFinished);
    // A reply whose playback ended normally, a little after its round, needs nothing made up.
    emit viewModel->replyRoundFinished();
    test::runEventsFor(milliseconds(20));
    emit viewModel->voiceReplyFinished();
    // Past the fallback, which must not make up a second end: the quiet time is what is tested.
    test::runEventsFor(kFallback * 2);
    EXPECT_EQ(finished.size(), 1);

    emit viewModel->replyRoundFinished();
    ASSERT_TRUE(test::waitUntil([&] { return finished.size() >= 2; }));
    EXPECT_EQ(finished.size(), 2);
}

TEST_F(PageVoice, TheFloatSwitchIsPassedOn)
{
    testing_support::LogCapture log;
    QSignalSpy requested(controller,
                         &lumiaro::VoiceCallController::floatWindowVisibilityChangeRequested);
    controller->onFloatWindowToggled(true);
    controller->onFloatWindowToggled(false);
    ASSERT_EQ(requested.size(), 2);
    EXPECT_TRUE(requested.at(0).at(0).toBool());
    EXPECT_FALSE(requested.at(1).at(0).toBool());
    EXPECT_EQ(log.count("悬浮窗开关 toggled: OFF→ON → 展示悬浮窗"), 1);
}

TEST_F(PageVoice, TalkingIntoTheTalkButtonSendsTheRecognisedText)
{
    controller->startTalkCapture();
    Player speech(QStringLiteral("microphone_feed"), tone(300, 1.0));
    speech.waitDone();
    test::runEventsFor(milliseconds(300));
    QSignalSpy floated(viewModel, &lumiaro::ChatRoomViewModel::floatTextUpdated);
    controller->stopTalkCapture();
    ASSERT_TRUE(test::waitUntil([&] { return !floated.isEmpty(); }, seconds(10)));
    EXPECT_EQ(floated.first().at(0).value<common::TextMsgContent>().text(), "今天打什么游戏好呢");
    EXPECT_EQ(input->inputType(), lumiaro::ChatInputWidget::InputType::Text);
}
