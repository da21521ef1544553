#include "float/FloatPageCall.h"

#include "core/log/Log.h"
#include "float/FloatWindowCoordinator.h"

#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";
// The chat page's call is switched on its behalf: its own warning keeps its tag.
constexpr char kPageTag[] = "ChatMainPage";

void warnNoInput(bool active)
{
    writeLog(LogWarning, kPageTag, "requestCallActive: m_boundChatInput 为空，已忽略 active=%d",
             int(active));
}

}

FloatPageCall::FloatPageCall(FloatAudioCueService& cues, Ball ball, QObject* parent)
    : QObject(parent)
    , m_cues(cues)
    , m_ball(std::move(ball))
{
}

void FloatPageCall::bind(QObject* page, Page calls)
{
    m_page = page;
    m_calls = page ? std::move(calls) : Page{};
}

bool FloatPageCall::active() const
{
    return bound() && m_calls.active();
}

void FloatPageCall::setActive(bool active)
{
    if (!bound())
        return;
    // A call switched by the program sounds no cue of its own, also when the switch throws.
    m_cues.suppressed = true;
    bool switched = false;
    try {
        switched = m_calls.switchCall(active);
    } catch (...) {
        m_cues.suppressed = false;
        throw;
    }
    m_cues.suppressed = false;
    if (!switched)
        warnNoInput(active);
}

void FloatPageCall::startForPlay()
{
    if (!bound()) {
        writeLog(LogWarning, kTag,
                 "auto call mode enabled but ChatMainPage unavailable, skipping auto voice call");
        return;
    }
    if (active())
        return;
    setActive(true);
    writeLog(LogInfo, kTag, "auto call mode enabled, starting voice call automatically");
}

void FloatPageCall::followBall()
{
    if (!bound() || !m_ball.built())
        return;
    const bool wanted = m_ball.callActive();
    if (!m_calls.switchCall(wanted))
        warnNoInput(wanted);
}

void FloatPageCall::onCallActiveChanged(bool active)
{
    if (!m_ball.ready())
        return;
    if (!m_cues.suppressed)
        playCue(active ? "voice_begin" : "voice_end");
    if (!active && m_ball.playing() && !m_endingPlay) {
        m_endingPlay = true;
        m_ball.endPlay();
        m_endingPlay = false;
    }
    m_ball.showCallActive(active);
}

void FloatPageCall::playCue(const char* cue)
{
    if (m_cues.cuePlayer)
        m_cues.cuePlayer(QString::fromLatin1(cue));
}

}
