/*
 * Drives the voice changer's screens with the real pointer, from choosing a voice through its
 * guides to the profile dialog, and passes a numbered name to keep() after each step. The null
 * sink is loaded before the changer is built. Both previews are built on the same changer, so the
 * second one opens on the state the first one left. Before each keep() the event loop runs for 400
 * or 600 ms, so that what the step set off can be drawn.
 */
#include "Screens.h"

#include "audio/bridge/AudioBridgeManager.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "settings/profile/NyoPbRequestPreferencesGateway.h"
#include "settings/profile/ProfileSettingsManager.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/views/VoiceChangerPreview.h"
#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

using tour::keep;

/// The virtual cable that the voice changer plays into, as the sound server's null sink.
void loadCable()
{
    QProcess pactl;
    // No shell sits between QProcess and pactl, so the quotes and the backslash before the space
    // are passed on as written.
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                 QStringLiteral("sink_name=cable"),
                 QStringLiteral("sink_properties=device.description=\"CABLE\\ Input\"")});
    // waitForFinished() also returns false when pactl could not start, and exitCode() means
    // something only once the process has ended, hence the order.
    ASSERT_TRUE(pactl.waitForFinished(10000) && pactl.exitCode() == 0);
}

}

TEST(TourOfTheVoiceChanger, TheVoiceSelectionItsGuidesAndTheProfileDialog)
{
    ASSERT_TRUE(RealPointer::available());
    loadCable();
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-voice"));
    ASSERT_TRUE(test::signIn(server).first);

    tour::ShownChatPage shown(kLin, QSize(1600, 900));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    lumiaro::ChatMainPage* page = shown.page;
    test::runEventsFor(std::chrono::milliseconds(600));

    RealPointer pointer;
    ASSERT_TRUE(tour::passTheNoviceTutorial(pointer));
    lumiaro::AudioBridgeManager bridges;
    lumiaro::VoiceChanger changer{bridges};
    auto* preview = new lumiaro::VoiceChangerPreview(changer, page);
    preview->show();
    preview->raise();
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("60-voice-changer");

    pointer.click(preview->card(1));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("61-voice-changer-chosen");

    pointer.click(preview->actionButton());
    // Looked up without a wait, so the click must have opened the dialog by the time it returns.
    auto* guide = page->findChild<lumiaro::VoiceChangerSuccessDialog*>();
    ASSERT_NE(guide, nullptr);
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("62-voice-changer-guide");
    pointer.click(guide->guideImage());
    test::runEventsFor(std::chrono::milliseconds(400));
    keep("63-voice-changer-guide-enlarged");
    guide->close();

    auto* reopened = new lumiaro::VoiceChangerPreview(changer, page);
    reopened->show();
    reopened->raise();
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("64-voice-changer-running");
    reopened->close();

    auto* mouth = new lumiaro::MouthSubstituteGuideDialog(page);
    mouth->dialog()->show();
    mouth->dialog()->raise();
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("65-mouth-substitute-guide");
    mouth->dialog()->close();

    lumiaro::NyoPbRequestPreferencesGateway gateway(shown.viewModel.pbRequest());
    lumiaro::ProfileSettingsManager profile(&gateway, page);
    profile.open(1);
    // Editing may come some time after open(), so the test waits for the state itself; the pause
    // below only covers drawing.
    ASSERT_TRUE(test::waitUntil(
        [&] { return profile.state() == lumiaro::ProfileSettingsManager::State::Editing; }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("66-profile-settings");

    changer.setEnabled(false);
    changer.resetAudioEffect();
    delete page;
    // The session is one object for the whole process, so a sign-in left here would reach later
    // cases.
    UserSession::instance().logout();
}
