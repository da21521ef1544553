/*
 * Collects device changes and failures during a call and answers them with one delayed rebuild of
 * the sides concerned. Requests set a pending flag for each side and start a timer; when it fires,
 * the speaker is rebuilt before the microphone. The flags for rebuilding, pending and unavailable
 * also decide which error reports are ignored, so their order of change matters. The call's
 * session id is compared before and after steps during which the call may end.
 */
#include "chat/model/voice/CallDeviceRecovery.h"

#include "audio/capture/RawAudioCapture.h"
#include "audio/playback/TtsMarkedAudioPlayer.h"
#include "core/log/Log.h"

#include <QTimer>

#include <algorithm>

namespace lumiaro {

namespace {
constexpr const char* kTag = "ChatRoomViewModel";
}

CallDeviceRecovery::CallDeviceRecovery(RawAudioCapture* capture, TtsMarkedAudioPlayer* player,
                                       std::function<QString()> callSessionId, VoiceTimings timings,
                                       QObject* parent)
    : QObject(parent)
    , m_capture(capture)
    , m_player(player)
    , m_callSessionId(std::move(callSessionId))
    , m_timings(timings)
    , m_deviceRebuildTimer(new QTimer(this))
{
    // A single shot, so that starting it again during a burst of changes moves the one rebuild and
    // does not add another.
    m_deviceRebuildTimer->setSingleShot(true);
    connect(m_deviceRebuildTimer, &QTimer::timeout, this, &CallDeviceRecovery::rebuild);
}

void CallDeviceRecovery::beginCall()
{
    m_deviceRebuilding = false;
    m_callCaptureRunning = false;
    m_inputUnavailable = false;
    m_outputUnavailable = false;
}

void CallDeviceRecovery::endCall()
{
    // The timer, the clock and the pending flags are cleared here and not in beginCall, so a
    // change reported in the old call cannot trigger a rebuild in the next.
    m_deviceRebuildTimer->stop();
    m_deviceChangeClock.invalidate();
    beginCall();
    m_pendingInputChange = false;
    m_pendingOutputChange = false;
}

void CallDeviceRecovery::scheduleAudioDeviceRebuild(bool inputChanged, bool outputChanged)
{
    if (!inCall() || m_capture == nullptr || m_player == nullptr)
        return;
    // Runs from the first change of a burst; later changes do not reset it, which bounds the total
    // wait.
    if (!m_deviceChangeClock.isValid())
        m_deviceChangeClock.start();
    m_pendingInputChange = m_pendingInputChange || inputChanged;
    m_pendingOutputChange = m_pendingOutputChange || outputChanged;
    // Each change puts the rebuild off by at most the maximum wait, but not past the window. With
    // a window of 800 ms and a maximum wait of 300 ms, for instance, a change at 0 sets it for
    // 300, one at 200 for 500, one at 450 for 750 and one at 700 for 800.
    const qint64 left =
        std::max<qint64>(0, m_timings.rebuildWindow.count() - m_deviceChangeClock.elapsed());
    m_deviceRebuildTimer->start(int(std::min<qint64>(left, m_timings.rebuildMaxWait.count())));
}

void CallDeviceRecovery::rebuild()
{
    const qint64 waited = m_deviceChangeClock.isValid() ? m_deviceChangeClock.elapsed() : 0;
    m_deviceChangeClock.invalidate();
    // The flags are taken and cleared before the work starts, so a change that arrives during the
    // rebuild is kept for a round of its own.
    const bool input = std::exchange(m_pendingInputChange, false);
    const bool output = std::exchange(m_pendingOutputChange, false);
    if (!inCall() || (!input && !output) || (m_inputUnavailable && m_outputUnavailable))
        return;

    // Kept for comparison, because the call may end or be replaced while a device is reopened.
    const QString sessionId = m_callSessionId();
    writeLog(LogInfo, kTag, "设备变化合并后重建: wait=%dms, input=%d, output=%d", int(waited),
             int(input), int(output));
    QElapsedTimer duration;
    duration.start();

    const bool restartInput = input && !m_inputUnavailable;
    // Set before the output is touched when the input will restart, so frames are held back and
    // error reports ignored throughout. The old value is put back at the end, which keeps an outer
    // rebuild's mark intact.
    const bool wasRebuilding = std::exchange(m_deviceRebuilding, restartInput);
    bool failed = false;
    if (output && !m_outputUnavailable)
        failed = !rebuildOutput();
    if (restartInput && m_callSessionId() == sessionId)
        failed = !rebuildInput(sessionId) || failed;
    m_deviceRebuilding = wasRebuilding;

    // A failure that belongs to an earlier call is not reported to the present one.
    if (m_callSessionId() != sessionId)
        return;
    writeLog(LogInfo, kTag, "设备重建结束: rebuild=%lldms, inputAvailable=%d, outputAvailable=%d",
             static_cast<long long>(duration.elapsed()), int(!m_inputUnavailable),
             int(!m_outputUnavailable));
    // One signal covers both sides; receivers ask the two unavailable flags which one failed.
    if (failed)
        emit callAudioDeviceFailed();
}

bool CallDeviceRecovery::rebuildOutput()
{
    if (m_player->rebuildSink())
        return true;
    // Marked before the stop, so that an output failure reported by the stop itself is ignored.
    m_outputUnavailable = true;
    m_player->stop();
    return false;
}

bool CallDeviceRecovery::rebuildInput(const QString& sessionId)
{
    m_callCaptureRunning = false;
    m_capture->stopCapture();
    m_callCaptureRunning = m_capture->startCapture();
    if (m_callSessionId() != sessionId) {
        // The call ended or was replaced while the microphone restarted.
        m_capture->stopCapture();
        // Counts as no failure, so the input is not marked unavailable for a call it did not
        // belong to.
        return true;
    }
    if (!m_callCaptureRunning)
        m_inputUnavailable = true;
    return m_callCaptureRunning;
}

// An error during a running call capture becomes a rebuild; one without a running call capture is
// passed on as a signal. Errors during a rebuild, or after the input was given up, are dropped.
void CallDeviceRecovery::onCaptureError(const QString& text)
{
    if (m_deviceRebuilding || m_inputUnavailable)
        return;
    if (m_callCaptureRunning && inCall()) {
        // The rebuild already on its way will restart the microphone, so a repeated error must not
        // put it off again.
        if (m_pendingInputChange)
            return;
        writeLog(LogWarning, kTag, "通话麦克风中断，尝试重绑当前默认设备: %s",
                 text.toUtf8().constData());
        scheduleAudioDeviceRebuild(true, false);
        return;
    }
    emit voiceCaptureError(text);
}

void CallDeviceRecovery::onOutputDeviceFailed(const QString& reason)
{
    if (!inCall() || m_deviceRebuilding || m_outputUnavailable)
        return;
    writeLog(LogWarning, kTag, "通话音频输出失败: %s", reason.toUtf8().constData());
    // Posted, so that it runs after the player's own handling and after any change of call.
    QTimer::singleShot(
        0, this, [this, sessionId = m_callSessionId()] { checkOutputAfterFailure(sessionId); });
}

void CallDeviceRecovery::checkOutputAfterFailure(const QString& sessionId)
{
    // Everything is checked again, since the call, the flags or a pending change may have moved on
    // since the failure was posted.
    if (m_callSessionId() != sessionId || m_deviceRebuilding || m_outputUnavailable)
        return;
    if (m_pendingOutputChange)
        return;
    // With the microphone running, the output gets a rebuild. Without it the speaker is given up
    // at once and the failure reported.
    if (m_callCaptureRunning) {
        scheduleAudioDeviceRebuild(false, true);
        return;
    }
    m_outputUnavailable = true;
    m_player->stop();
    emit callAudioDeviceFailed();
}

}
