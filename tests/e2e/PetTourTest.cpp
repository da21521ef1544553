/*
 * Shows the pet in two places and keeps a picture of each: first in the ball window over a
 * wallpaper, then in the pet panel of the chat page. Both parts share one signed-in session on a
 * local server, with the current character and the pet style written to the configuration up
 * front. The ball part sits in a block of its own, so its windows are gone before the chat page
 * opens.
 */
#include "Screens.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "core/config/UserConfig.h"
#include "float/ball/BotStateNotifier.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "net/UserSession.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/MainPetPanel.h"
#include "pet/views/PetInputShape.h"
#include "pet/views/VyrLive2DPet.h"
#include "support/desktop/RealPointer.h"
#include "support/game/PlaySessionOver.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

using tour::keep;

/// The model zips come from the local server over TLS.
void trustServer(const test::LocalServer& server)
{
    QFile ca(server.caFile());
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    // The default configuration is copied, extended and set back, so the certificates it already
    // had stay in place. A new default does not reach connections that are already established, so
    // this runs before the first model download.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

using tour::Wallpaper;

}

TEST(TourOfThePet, ThePetOnTheDesktopAndItsPanelOnTheChatPage)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-pet"));
    ASSERT_TRUE(test::signIn(server).first);
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());
    trustServer(server);
    UserConfig::setCurrentAgentId(kLin);
    UserConfig::setPetStyle(UserConfig::PetStyle::Live2D);

    // The character's model in the ball, over the user's wallpaper.
    {
        // Locals go in reverse order: the ball is destroyed before the session, the notifier and
        // the play status it was built around, and the wallpaper goes last.
        Wallpaper wallpaper;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wallpaper));
        lumiaro::buddy::BuddyPlayStatus play;
        // As the float window does: the current character's materials reach the ball.
        lumiaro::BotStateNotifier materials{test::programAgents()};
        testing_support::PlaySessionOver ballSession{play};
        VyrPopupBall ball{ballSession.session()};
        QObject::connect(&materials, &lumiaro::BotStateNotifier::floatPageMaterialsChanged, &ball,
                         &VyrPopupBall::onFloatPageMaterialsChanged);
        auto* pet = ball.findChild<lumiaro::VyrLive2DPet*>();
        ASSERT_TRUE(pet);
        ball.move(200, 160);
        ball.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
        // The fetch comes after the connect above, so that a materials signal it causes finds the
        // ball already listening.
        test::programAgents().fetchAndUpdate(kLin);
        ASSERT_TRUE(test::waitUntil([&] {
            // Visibility alone would pass for a renderer that has drawn nothing yet, so the frame
            // must also have at least one opaque tile.
            return pet->renderer()->isVisible()
                   && !lumiaro::opaqueTiles(pet->renderer()->frame(), 8, 24).isEmpty();
        })) << "the character's model never drew a frame";
        // The model fades in after its pause.
        test::runEventsFor(std::chrono::milliseconds(1200));
        keep("84-pet-on-desktop");
    }

    // The pet panel of the chat page, with the switch and the two styles.
    tour::ShownChatPage shown(kLin, QSize(1600, 900));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    RealPointer pointer;
    lumiaro::chatpage::BotPanels* panels = shown.page->botPanels();
    pointer.click(panels->abilityEntry(lumiaro::chatpage::BotPanels::DesktopPet));
    ASSERT_TRUE(test::waitUntil([&] { return panels->petPanel()->isVisible(); }));
    test::runEventsFor(std::chrono::milliseconds(900));
    keep("26-pet-panel");

    // Deleting the page takes it out of its parent window, so the window does not delete it again,
    // and no page is left when the session logs out.
    delete shown.page;
    UserSession::instance().logout();
}
