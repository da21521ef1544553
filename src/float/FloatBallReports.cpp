/*
 * Turns signals of the ball into calls on the analytics reporter; nothing flows back to the ball.
 * Each call of follow adds a full set of connections, so following the same ball twice would
 * report its events twice.
 */
#include "float/FloatBallReports.h"

#include "core/log/Log.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/ball/VyrPopupBall.h"

#include <exception>

namespace lumiaro {
namespace {

// These lines are logged under the coordinator's name, not this class's.
constexpr char kTag[] = "FloatWindowCoordinator";

}

FloatBallReports::FloatBallReports(FloatAnalyticsReporter& reporter, QObject* parent)
    : QObject(parent)
    , m_reporter(reporter)
{
}

void FloatBallReports::follow(VyrPopupBall& ball)
{
    connect(&ball, &VyrPopupBall::floatBallMoved, this, [this] {
        // A failed report costs one log line, and the signal's other receivers still learn of the
        // move.
        try {
            m_reporter.reportBallMoved();
        } catch (const std::exception& error) {
            writeLog(LogWarning, kTag, "floatBallMoved report exception: %s", error.what());
        } catch (...) {
            writeLog(LogWarning, kTag, "floatBallMoved report unknown exception");
        }
    });
    connect(&ball, &VyrPopupBall::toolCardExposed, this, [this] {
        try {
            m_reporter.exposeToolCard();
        } catch (const std::exception& error) {
            writeLog(LogWarning, kTag, "toolCardExposed report exception: %s", error.what());
        } catch (...) {
            writeLog(LogWarning, kTag, "toolCardExposed report unknown exception");
        }
    });
    // This signal comes from the view model; a ball without one is followed for its other signals
    // alone.
    if (ball.viewModel())
        connect(ball.viewModel(), &PopupBallViewModel::requestUpdateButtonPanel, this,
                [this](bool visible) {
                    // Hiding the panel sends the signal with false and is not an exposure.
                    if (visible)
                        m_reporter.exposeButtonPanel();
                });
    connect(&ball, &VyrPopupBall::endVoiceChangeBtnClicked, this,
            [this] { m_reporter.clickCardItem(FloatAnalyticsReporter::EndVoiceChange); });
    connect(&ball, &VyrPopupBall::mouthCloseBtnClicked, this,
            [this] { m_reporter.clickCardItem(FloatAnalyticsReporter::MouthClose); });
}

}
