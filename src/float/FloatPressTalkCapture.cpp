/*
 * Ties the talk key of the ball to the page's voice capture. A press starts the capture and the
 * silence timer in talk_, the room's voice level keeps that timer alive through hearing_, and
 * either released or onSilent stops the capture. Each entry runs inside guarded.
 */
#include "float/FloatPressTalkCapture.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/FloatPressTalk.h"

namespace lumiaro {
namespace {

constexpr char kVoiceTag[] = "FloatVoice";

}

FloatPressTalkCapture::FloatPressTalkCapture(Links links, QObject* parent)
    : QObject(parent)
    , links_(std::move(links))
    , talk_(new FloatPressTalk(this))
{
    connect(talk_, &FloatPressTalk::silent, this, &FloatPressTalkCapture::onSilent);
}

void FloatPressTalkCapture::pressed()
{
    guarded(kVoiceTag, "onPressVoicePressed: 异常", [&] {
        if (!links_.hasPage())
            return;
        // The call is ended before startCapture, so the capture is not asked for while the call
        // still runs.
        if (links_.inCall()) {
            writeLog(LogInfo, kVoiceTag, "长按语音: 检测到通话中，先挂断通话");
            links_.endCall();
        }
        links_.startCapture();
        talk_->press();
        // A second press without a release would otherwise leave two connections, and each voice
        // sample would reach the timer twice.
        disconnect(hearing_);
        if (ChatRoomViewModel* room = links_.room())
            hearing_ = connect(room, &ChatRoomViewModel::userVoiceAmplitudeChanged, talk_,
                               &FloatPressTalk::hear);
        if (!links_.pageShown())
            writeLog(LogInfo, "FloatSync", "长按语音: 主窗口不可见/最小化, 语音不同步到主窗口UI");
        writeLog(LogInfo, kVoiceTag, "长按语音开始采集（委托 chatMainWindow）");
    });
}

void FloatPressTalkCapture::released()
{
    guarded(kVoiceTag, "onPressVoiceReleased: 异常", [&] {
        if (!links_.hasPage())
            return;
        talk_->release();
        disconnect(hearing_);
        hearing_ = {};
        links_.stopCapture();
        links_.resetKey();
        writeLog(LogInfo, kVoiceTag, "长按语音停止采集（委托 chatMainWindow）");
    });
}

void FloatPressTalkCapture::onSilent()
{
    guarded(kVoiceTag, "onSilent: 异常", [&] {
        writeLog(LogInfo, kVoiceTag, "3秒静音超时，自动停止采集");
        // The key is reset even if the page has gone meanwhile. hearing_ stays connected until the
        // release, but hear ignores its samples because the timer no longer runs.
        if (links_.hasPage())
            links_.stopCapture();
        links_.resetKey();
    });
}

}
