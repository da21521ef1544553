#include "float/FloatPlayForm.h"

#include "core/log/Log.h"

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";

}

FloatPlayForm::FloatPlayForm(Ball ball)
    : m_ball(std::move(ball))
{
}

void FloatPlayForm::enterPlay()
{
    if (!m_ball.minimized()) {
        writeLog(LogInfo, kTag, "onPlayingChanged(true): apply transient mini");
        m_ball.setMinimizedTransient(true);
    }
    m_ball.show(true, QStringLiteral("playingChanged-true"));
}

void FloatPlayForm::leavePlay(bool preferMinimized, bool switchOn)
{
    if (preferMinimized == m_ball.minimized())
        return;
    if (!switchOn) {
        writeLog(LogInfo, kTag,
                 "onPlayingChanged(false): switch OFF → 先隐藏再恢复偏好，避免展开态闪现");
        m_ball.show(false, QStringLiteral("endPlay-switchOff"));
    }
    writeLog(LogInfo, kTag, "onPlayingChanged(false): restore preference (%s)",
             preferMinimized ? "最小化" : "正常");
    m_ball.setMinimizedTransient(preferMinimized);
}

}
