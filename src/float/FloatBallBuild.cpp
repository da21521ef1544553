/*
 * Puts the float ball together in steps that build on each other: makeBall creates and places it,
 * makeMiniMenu sets a coordinator over it, and handOver, which needs both, empties the backlog
 * into them. The build holds the ball and its cue player weakly, so the ball may go first.
 */
#include "float/FloatBallBuild.h"

#include "audio/playback/AudioCueService.h"
#include "float/FloatBallBacklog.h"
#include "float/FloatBallPlacement.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatPageCall.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/BotStateNotifier.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/PlaySession.h"

#include <optional>

namespace lumiaro {

FloatBallBuild::FloatBallBuild(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
{
}

VyrPopupBall* FloatBallBuild::makeBall()
{
    auto* ball = new VyrPopupBall(m_sources.session);
    m_ball = ball;
    connect(&m_sources.keys, &HotkeyManager::bindingChanged, ball, &VyrPopupBall::onBindingChanged);
    connect(&m_sources.bot, &BotStateNotifier::floatPageMaterialsChanged, ball,
            &VyrPopupBall::onFloatPageMaterialsChanged, Qt::UniqueConnection);
    FloatBallPlacement::placeNew(*ball);
    // The ball's own cues; they go with it.
    m_ballCues = new QtAudioCueService(ball);
    // Both pointers turn null when the ball is destroyed, so a cue that comes after that is
    // dropped.
    m_sources.cues.cuePlayer = [this](const QString& cue) {
        if (m_ball && m_ballCues)
            m_ballCues->play(cue);
    };
    return ball;
}

::FloatMiniMenuCoordinator* FloatBallBuild::makeMiniMenu(VyrPopupBall* ball)
{
    PlaySession& session = m_sources.session;
    // The parent is the build's own parent, not the ball, so the ball's end does not delete the
    // coordinator.
    auto* menu = new ::FloatMiniMenuCoordinator(ball, session.status(), session.games(),
                                                m_sources.keys, m_sources.callVolume, parent());
    menu->setAnalytics(&m_sources.analytics);
    menu->setProcessStateSource(&session);
    FloatPageCall& call = m_sources.pageCall;
    // Unbound and inactive are different answers: on nullopt followDialogMode leaves the page
    // alone, on false it may ask for a call.
    menu->setPageCall({[&call]() -> std::optional<bool> {
                           if (!call.bound())
                               return std::nullopt;
                           return call.active();
                       },
                       [&call](bool active) { call.setActive(active); }});
    return menu;
}

std::optional<QString> FloatBallBuild::handOver(VyrPopupBall& ball,
                                                ::FloatMiniMenuCoordinator& menu,
                                                FloatBallBacklog& backlog, bool micMuted)
{
    if (const std::optional<QString> materials = backlog.takeMaterials())
        ball.onFloatPageMaterialsChanged(*materials);
    if (micMuted)
        menu.viewModel()->onMicMutedChanged(true);
    // takeLaunching stands before the test of the bar, so the flag is used up even when the ball
    // has no embedded bar.
    if (PopupMiniMenuBar* bar = ball.embeddedMiniMenu(); backlog.takeLaunching() && bar)
        bar->setPlayButtonPending(true, "launch_signal");
    return backlog.takePrewarmAgent();
}

}
