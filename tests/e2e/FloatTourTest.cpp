#include "Screens.h"

#include "app/links/FloatLink.h"
#include "core/config/UserConfig.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "float/tray/TrayMessagePreview.h"
#include "float/tray/TrayPushContent.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/VyrLive2DPet.h"
#include "proto/e_common.pb.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int kWaitMs = 10000;
const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
// A pixel of the pet's frame and the screen under it differ by at most this in each channel.
constexpr int kSameColour = 8;
constexpr int kSampleStep = 4;

/// Whether the frame read back last has any fully covered pixel: the character drawn, not a clear
/// frame from before its textures were in place.
bool frameShowsThePet(const lumiaro::Live2DWidget& renderer)
{
    const QImage& frame = renderer.frame();
    for (int y = 0; y < frame.height(); y += kSampleStep) {
        for (int x = 0; x < frame.width(); x += kSampleStep) {
            if (qAlpha(frame.pixel(x, y)) == 255)
                return true;
        }
    }
    return false;
}

/// Of the pet's fully covered pixels, sampled on a grid, the share that the screen shows as the
/// frame has them: the pet drawn in the ball, not its placeholder or an empty window.
double petPixelsOnScreen(const QImage& shot, const lumiaro::Live2DWidget& renderer)
{
    const QImage frame = renderer.frame();
    if (frame.isNull() || shot.isNull())
        return 0;
    const double ratio = frame.devicePixelRatio();
    int covered = 0;
    int same = 0;
    for (int y = 0; y < frame.height(); y += kSampleStep) {
        for (int x = 0; x < frame.width(); x += kSampleStep) {
            const QRgb drawn = frame.pixel(x, y);
            if (qAlpha(drawn) < 255)
                continue;
            ++covered;
            const QPoint at = renderer.mapToGlobal(QPoint(int(x / ratio), int(y / ratio)));
            const QRgb seen = tour::shownAt(shot, at);
            if (seen == 0)
                continue;
            same += std::abs(qRed(seen) - qRed(drawn)) <= kSameColour
                    && std::abs(qGreen(seen) - qGreen(drawn)) <= kSameColour
                    && std::abs(qBlue(seen) - qBlue(drawn)) <= kSameColour;
        }
    }
    return covered > 0 ? double(same) / covered : 0;
}

using tour::keep;

using tour::Wallpaper;

}

TEST(TourOfTheFloat, TheBallWithItsMenuTheTrayPreviewACardAndABubble)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-float"));
    ASSERT_TRUE(test::signIn(server).first);
    UserConfig::setCurrentAgentId(kLin);
    UserConfig::setFloatWindowVisible(true);
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    lumiaro::HotkeyManager keys;
    QObject owner;
    lumiaro::FloatWindowCoordinator* coordinator = lumiaro::linkFloatWindow(
        &owner, test::programWindows(), session, keys, test::programAgents(),
        test::programWindows().callVolume(), test::programSettingsSync(), test::programLogin(),
        test::programNotifier(), test::programTray());
    VyrPopupBall* ball = coordinator->ball();
    ASSERT_TRUE(ball);
    RealPointer pointer;
    Wallpaper wallpaper;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wallpaper));

    // The character's room opens as the program opens it; the float switch is on, so the ball
    // comes with it and the room's character moves in as its pet. The host window steps aside.
    lumiaro::MainWindowManager& navigator = test::programWindows();
    navigator.setMainConnection(&test::programConnection());
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(kLin.toStdString());
    navigator.openChatRoomWindow(room);
    ASSERT_TRUE(navigator.hostWindow());
    navigator.hostWindow()->hide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ball));
    auto* pet = ball->findChild<lumiaro::VyrLive2DPet*>();
    ASSERT_TRUE(pet);
    lumiaro::Live2DWidget& renderer = *pet->renderer();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !pet->loadedUrl().isEmpty() && pet->opacity() == 1.0f && renderer.isVisible()
                   && frameShowsThePet(renderer);
        },
        std::chrono::seconds(30)))
        << "the character's pet never showed in the ball";
    EXPECT_FALSE(pet->loadingView()->isVisible());

    // The ball, with its panel and mini menu open under the pointer.
    const QWidget* avatar = ball->avatarPanel();
    pointer.moveTo(avatar->mapToGlobal(avatar->rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return ball->expandedPanel()->isVisible(); }));
    ball->showChatText(QString::fromUtf8("今晚一起上分吗？"), 2);
    // Still for the picture, so that the screen shows the frame last read back; the compositor
    // shows it in its own time.
    renderer.setRenderingActive(false);
    EXPECT_TRUE(test::waitUntil([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return petPixelsOnScreen(screen, renderer) >= 0.9;
    })) << "the ball shows no pet";
    const QImage ballShot = keep("80-float-ball-menu");
    EXPECT_GE(petPixelsOnScreen(ballShot, renderer), 0.9) << "the ball shows no pet";
    renderer.setRenderingActive(true);
    pointer.moveTo(QPoint(900, 500));

    // Docked at the screen's edge: the character's line after its name, the user's above it.
    ball->setMinimizedTransient(true);
    ball->showMiniSpeech(QString::fromUtf8("澜屿"), QString::fromUtf8("今晚一起上分吗？"), 2);
    ball->showMiniSpeech(QString::fromUtf8("我"), QString::fromUtf8("好呀，等我一下"), 1);
    test::runEventsFor(std::chrono::milliseconds(300));
    keep("84-float-ball-docked");
    ball->setMinimizedTransient(false);
    coordinator->applyPopupBallVisible(false, QStringLiteral("floatSwitch"));

    // A message while nobody watches the host: the tray blinks, and its preview opens on hover.
    lumiaro::tray::TrayController& tray = test::programTray();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    tray.isWatchingChat = [] { return false; };
    tray.reportStatUrls = [](const QList<QString>&) {};
    if (!tray.icon()) {
        tray.SetupTray();
        tray.SetupFlash();
        tray.SetupPreview();
    }
    tray.icon()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.icon()->geometry().isValid(); }, kWaitMs));
    lumiaro::TrayPushContent message;
    message.title = QStringLiteral("澜屿境");
    message.content = QString::fromUtf8("今晚一起上分吗？我已经在等你了");
    tray.NotifyInnerPush(message);
    EXPECT_TRUE(tray.flasher()->IsFlashing());
    QWidget& preview = *tray.previewPopup();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCursor::setPos(tray.icon()->geometry().center());
            return preview.isVisible();
        },
        kWaitMs));
    keep("81-tray-preview");
    QCursor::setPos(QPoint(900, 500));
    tray.StopFlash("enter_chat");

    // The program's own card in the corner.
    DesktopNotifier& notifier = test::programNotifier();
    notifier.showCard(
        {.text = QString::fromUtf8("新皮肤「夏夜花火」上架啦，穿上它陪你去看今晚的烟花"),
         .imagePath = QStringLiteral(":/Lumiaro/resources/renew_reminder_icon.png"),
         .pushMsgType = 2,
         .cancelText = QString::fromUtf8("稍后"),
         .confirmText = QString::fromUtf8("去看看")},
        0);
    QPointer<DesktopNotification> card = notifier.currentCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.data()));
    test::runEventsFor(std::chrono::milliseconds(DesktopNotification::kSlideInMs * 2));
    const QPoint inside = card->geometry().topLeft() + QPoint(60, 150);
    const QPoint beside = card->geometry().topLeft() + QPoint(-60, 150);
    // The compositor shows the card in its own time.
    EXPECT_TRUE(test::waitUntil([&] {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return tour::shownAt(screen, inside) != tour::shownAt(screen, beside);
    }));
    const QImage cardShot = keep("82-notification-card");
    // Above the window under it, which covers the rest of the screen.
    EXPECT_NE(tour::shownAt(cardShot, inside), tour::shownAt(cardShot, beside));
    card->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return card.isNull(); }));

    // The desktop's own bubble.
    ASSERT_TRUE(notifier.submitToast({.title = QString::fromUtf8("续费提醒"),
                                      .text = QString::fromUtf8("会员明天到期，记得续费哦")}));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("83-desktop-bubble");

    delete coordinator;
    test::programWindows().shutdown();
    UserSession::instance().logout();
}
