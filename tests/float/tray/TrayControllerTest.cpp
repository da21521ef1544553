#include "float/tray/TrayController.h"
#include "account/AgentInfoManager.h"
#include "audio/playback/AudioCueService.h"
#include "float/tray/TrayMessagePreview.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using lumiaro::AppinHotSource;
using lumiaro::TrayFlashController;
using lumiaro::TrayPushContent;
using lumiaro::tray::TrayController;

TrayPushContent push(const QString& content)
{
    TrayPushContent p;
    p.title = QStringLiteral("Mira");
    p.content = content;
    p.arrivalStatUrls = {QStringLiteral("https://stat.example/arrive")};
    p.clickStatUrls = {QStringLiteral("https://stat.example/click")};
    return p;
}

/// The case's own controller, set up on the private desktop's tray with a host that is not
/// watching.
struct Host {
    TrayController tray;
    AgentInfoManager agents;
    bool watching = false;
    QList<QString> reported;
    QList<std::pair<QString, int>> links;
    bool linkHandled = false;
    int activations = 0;
    /// How far a case has moved the controller's wall clock ahead of the system's.
    qint64 skippedMs = 0;

    Host()
    {
        tray.isWatchingChat = [this] { return watching; };
        tray.describeWatchState = [] { return QStringLiteral("host=visible"); };
        tray.reportStatUrls = [this](const QList<QString>& urls) { reported += urls; };
        tray.openLink = [this](const QString& url, AppinHotSource source) {
            links.append({url, int(source)});
            return linkHandled;
        };
        tray.activateFromTray = [this] { ++activations; };
        tray.clock = [this] { return QDateTime::currentMSecsSinceEpoch() + skippedMs; };
        tray.setAgents(&agents);
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            ADD_FAILURE() << "the private desktop has a tray";
        if (!tray.icon()) {
            tray.SetupTray();
            tray.SetupFlash();
            tray.SetupPreview();
        }
        tray.icon()->show();
    }
    /// The controller's hooks point into this host: none of them outlives it.
    ~Host()
    {
        tray.isWatchingChat = {};
        tray.describeWatchState = {};
        tray.reportStatUrls = {};
        tray.openLink = {};
        tray.activateFromTray = {};
        tray.elementAt = {};
        tray.clock = {};
    }
};

TEST(TrayController, OffersItsMenuWithTheProductNameAsTooltip)
{
    Host host;
    EXPECT_EQ(host.tray.icon()->toolTip(), QStringLiteral("澜屿境"));
    QStringList entries;
    for (const QAction* action : host.tray.contextMenu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({"打开桌宠", "打开应用", "退出应用"}));
    host.tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(host.activations, 0);
    host.tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(host.activations, 1);
}

TEST(TrayController, ANotificationBlinksTheIconPlaysTheCueAndOpensAPreviewSession)
{
    Host host;
    testing_support::LogCapture log;
    host.tray.NotifyInnerPush(push(QStringLiteral("hello")));
    EXPECT_EQ(host.reported, QList<QString>({"https://stat.example/arrive"}));
    ASSERT_TRUE(host.tray.flasher()->IsFlashing());
    EXPECT_TRUE(host.tray.previewViewModel()->isSessionActive());
    EXPECT_EQ(host.tray.previewViewModel()->unread(), 1);
    EXPECT_TRUE(host.tray.icon()->toolTip().isEmpty());
    EXPECT_EQ(log.count("tray flash start: action=start, reason=start, interval_ms=500"), 1);
    EXPECT_EQ(log.count("Playing cue: message_notify"), 1);

    // The icon alternates, blank first.
    const qint64 normal = host.tray.icon()->icon().cacheKey();
    host.tray.flasher()->Tick();
    EXPECT_EQ(host.tray.icon()->icon().cacheKey(), host.tray.flasher()->blankIcon.cacheKey());
    host.tray.flasher()->Tick();
    EXPECT_EQ(host.tray.icon()->icon().cacheKey(), normal);

    // A second one while blinking: no new start, the preview takes it; no sound within 3 s.
    host.tray.NotifyInnerPush(push(QStringLiteral("again")));
    EXPECT_EQ(log.count("tray flash skipped: reason=already_flashing"), 1);
    EXPECT_EQ(host.tray.previewViewModel()->contentText(), QStringLiteral("again"));
    EXPECT_EQ(log.count("action=preview_renotify"), 0);

    // Every cue sounds twice: the repeat comes 680 ms later while the length is unknown.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return log.count("Playing cue: message_notify") == 2; }, 3000));

    // The user comes back to the chat: the next tick stops and the session ends.
    host.watching = true;
    host.tray.flasher()->Tick();
    EXPECT_FALSE(host.tray.flasher()->IsFlashing());
    EXPECT_EQ(log.count("tray flash stop: action=stop, reason=stop:enter_chat"), 1);
    EXPECT_EQ(host.tray.icon()->icon().cacheKey(), normal);
    EXPECT_EQ(host.tray.previewViewModel()->unread(), 0);
    EXPECT_EQ(host.tray.icon()->toolTip(), QStringLiteral("澜屿境"));
}

TEST(TrayController, ANewMessageSoundsAgainAfterTheClockWasSetBack)
{
    Host host;
    qint64 now = 10'000'000;
    host.tray.clock = [&now] { return now; };
    testing_support::LogCapture log;
    host.tray.NotifyInnerPush(push(QStringLiteral("hello")));
    ASSERT_TRUE(host.tray.flasher()->IsFlashing());
    now += TrayController::kRenotifyAfterMs;
    host.tray.NotifyInnerPush(push(QStringLiteral("again")));
    EXPECT_EQ(log.count("action=preview_renotify"), 1);
    // The cue before lies an hour ahead of the clock now, and holds back none.
    now -= 3'600'000;
    host.tray.NotifyInnerPush(push(QStringLiteral("once more")));
    EXPECT_EQ(log.count("action=preview_renotify"), 2);
}

TEST(TrayController, WhileTheUserWatchesOnlyTheArrivalIsReported)
{
    Host host;
    host.watching = true;
    testing_support::LogCapture log;
    host.tray.NotifyInnerPush(push(QStringLiteral("hello")));
    EXPECT_EQ(host.reported.size(), 1);
    EXPECT_FALSE(host.tray.flasher()->IsFlashing());
    EXPECT_TRUE(host.tray.previewViewModel()->contentText().isEmpty());
    EXPECT_EQ(log.count("tray flash skipped: reason=watching, host=visible"), 1);
}

TEST(TrayController, AClosedPreviewHoldsBackTheSameContent)
{
    Host host;
    host.tray.NotifyInnerPush(push(QStringLiteral("hello")));
    ASSERT_TRUE(host.tray.flasher()->IsFlashing());
    host.tray.previewViewModel()->OnCloseClicked();
    EXPECT_FALSE(host.tray.flasher()->IsFlashing()) << "closing stops the blink";

    testing_support::LogCapture log;
    host.tray.NotifyInnerPush(push(QStringLiteral("hello")));
    EXPECT_FALSE(host.tray.flasher()->IsFlashing());
    EXPECT_EQ(log.count("tray flash skipped: reason=preview_closed"), 1);
    host.skippedMs += 1010; // Past the second of the wall clock after which a push blinks again.
    host.tray.NotifyInnerPush(push(QStringLiteral("something new")));
    EXPECT_TRUE(host.tray.flasher()->IsFlashing());

    // Once the user has been back to the chat, the same text again is a message of its own.
    host.tray.previewViewModel()->OnCloseClicked();
    host.skippedMs += 1010;
    host.tray.NotifyInnerPush(push(QStringLiteral("something new")));
    EXPECT_FALSE(host.tray.flasher()->IsFlashing());
    host.watching = true;
    host.tray.EvaluateFlashStop();
    host.watching = false;
    host.tray.NotifyInnerPush(push(QStringLiteral("something new")));
    EXPECT_TRUE(host.tray.flasher()->IsFlashing());
}

TEST(TrayController, SigningOutEndsTheBlinkAndTheNextUserGetsNothingOfTheLastOnesMessage)
{
    Host host;
    testing_support::LogCapture log;
    // A sign-out with no message, as at a start with nobody remembered, hides nothing.
    host.tray.ForgetSignedOutUser();
    EXPECT_EQ(log.count("action=preview_hide"), 0);
    TrayPushContent message = push(QStringLiteral("hello"));
    message.avatarUrl = QStringLiteral("https://img.example/mira.png");
    message.jumpUrl = QStringLiteral("vyr://shop?item=7");
    host.tray.NotifyInnerPush(message);
    ASSERT_TRUE(host.tray.flasher()->IsFlashing());
    lumiaro::TrayPreviewViewModel& preview = *host.tray.previewViewModel();
    QSignalSpy hidden(&preview, &lumiaro::TrayPreviewViewModel::HideRequested);
    preview.OnShown(QRect(100, 100, 240, 110));

    host.tray.ForgetSignedOutUser();
    EXPECT_FALSE(host.tray.flasher()->IsFlashing());
    EXPECT_EQ(log.count("tray flash stop: action=stop, reason=stop:logout"), 1);
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(preview.isShown());
    EXPECT_FALSE(preview.isSessionActive());
    EXPECT_TRUE(preview.contentText().isEmpty());
    EXPECT_TRUE(preview.avatarUrlText().isEmpty());
    EXPECT_TRUE(preview.jumpUrlText().isEmpty());

    // A message held back by the last user's close keeps no session, yet its text and link; and
    // that close must not hold back the same text from the next user.
    host.tray.NotifyInnerPush(message);
    preview.OnCloseClicked();
    host.tray.NotifyInnerPush(message);
    ASSERT_FALSE(host.tray.flasher()->IsFlashing());
    ASSERT_EQ(preview.jumpUrlText(), message.jumpUrl);
    host.tray.ForgetSignedOutUser();
    EXPECT_TRUE(preview.contentText().isEmpty());
    EXPECT_TRUE(preview.jumpUrlText().isEmpty());
    EXPECT_FALSE(preview.isClosedByUser());

    // The next user's message without a text or a link of its own shows and opens only theirs.
    TrayPushContent bare;
    bare.title = QStringLiteral("Mira");
    host.tray.NotifyInnerPush(bare);
    EXPECT_TRUE(host.tray.flasher()->IsFlashing());
    EXPECT_TRUE(preview.contentText().isEmpty());
    preview.OnGotoClicked();
    ASSERT_EQ(host.links.size(), 1);
    EXPECT_EQ(host.links[0].first, QStringLiteral("vyr://chat?src=tray_preview"));
}

TEST(TrayController, APreviewClickOpensItsLinkOrBringsBackTheHostWindow)
{
    Host host;
    TrayPushContent withoutLink = push(QStringLiteral("hello"));
    host.tray.NotifyInnerPush(withoutLink);
    host.tray.previewViewModel()->OnGotoClicked();
    ASSERT_EQ(host.links.size(), 1);
    EXPECT_EQ(host.links[0], std::make_pair(QStringLiteral("vyr://chat?src=tray_preview"), 4));
    EXPECT_TRUE(host.reported.contains("https://stat.example/click"));
    EXPECT_EQ(host.activations, 1) << "nobody routed the link";

    host.linkHandled = true;
    host.tray.OnPreviewGoto();
    EXPECT_EQ(host.activations, 1);
}

TEST(TrayFlashController, StartingDuringTheBlankPhaseKeepsTheNormalPicture)
{
    TrayFlashController flash(nullptr);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    flash.normalIcon = QIcon(picture);
    picture.fill(Qt::transparent);
    flash.blankIcon = QIcon(picture);
    flash.iconsReady = true;
    QIcon shown = flash.blankIcon;
    flash.setIcon = [&](const QIcon& icon) { shown = icon; };
    flash.currentIcon = [&] { return shown; };
    flash.Start();
    ASSERT_TRUE(flash.IsFlashing());
    EXPECT_EQ(flash.savedIcon.cacheKey(), flash.normalIcon.cacheKey());
    flash.Stop("app_exit");
    EXPECT_EQ(shown.cacheKey(), flash.normalIcon.cacheKey());

    flash.shouldStop = [] { return true; };
    flash.Start();
    EXPECT_FALSE(flash.IsFlashing()) << "the user already watches";
}

/// The screen as the user sees it; kept as `name`.png where the screenshots are collected.
QImage saveScreen(const QString& name)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("LUMIARO_TOUR_OUT");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(screen.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    return screen;
}

TEST(TrayController, HoveringTheBlinkingIconOpensThePreviewBesideItUntilThePointerLeaves)
{
    Host host;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.tray.icon()->geometry().isValid(); }, 5000));
    QCursor::setPos(QPoint(5, 5));
    TrayPushContent message = push(QStringLiteral("今晚一起上分吗？我已经在等你了"));
    message.exposureStatUrls = {QStringLiteral("https://stat.example/exposure")};
    host.tray.NotifyInnerPush(message);
    ASSERT_TRUE(host.tray.flasher()->IsFlashing());
    QWidget& popup = *host.tray.previewPopup();
    EXPECT_FALSE(popup.isVisible());

    // The pointer rests on the icon, wherever the tray has put it by now.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCursor::setPos(host.tray.icon()->geometry().center());
            return popup.isVisible();
        },
        5000));
    const QRect icon = host.tray.icon()->geometry();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(popup.size(), QSize(240, 110));
    EXPECT_FALSE(popup.geometry().intersects(icon));
    EXPECT_TRUE(host.reported.contains("https://stat.example/exposure"));
    // What the user sees there is the card's warm paper, under the brand header, once the
    // compositor shows it, in its own time.
    const QPoint paper = popup.geometry().topLeft() + QPoint(120, 16);
    QImage screen;
    EXPECT_TRUE(test::waitUntil([&] {
        screen = saveScreen(QStringLiteral("tray-preview"));
        return screen.pixelColor(paper).rgb() == QColor(251, 248, 243).rgb();
    }));
    EXPECT_EQ(screen.pixelColor(paper).rgb(), QColor(251, 248, 243).rgb());

    // Across to the card and away: it stays while over it and closes once the pointer is gone.
    QSignalSpy polls(&host.tray.previewViewModel()->hover()->pollTimer, &QTimer::timeout);
    QCursor::setPos(popup.geometry().center());
    // Polls of the pointer over the card past the leave's delay: none of them may hide it.
    ASSERT_TRUE(test::waitUntil([&] { return polls.count() >= 4 || !popup.isVisible(); }));
    EXPECT_TRUE(popup.isVisible());
    QCursor::setPos(QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup.isVisible(); }, 3000));
    EXPECT_TRUE(host.tray.flasher()->IsFlashing()) << "hiding the preview does not end the blink";
}

TEST(TrayController, AnIconInTheOverflowAreaGivesNoRectangleForThePreview)
{
    Host host;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.tray.icon()->geometry().isValid(); }, 5000));
    EXPECT_EQ(host.tray.TrayIconRect(), host.tray.icon()->geometry());
    host.tray.elementAt = [](QPoint) { return QStringLiteral("SystemTrayIcon"); };
    // Past the second of the wall clock after which the rectangle is checked.
    host.skippedMs += 1010;
    EXPECT_TRUE(host.tray.TrayIconRect().isNull());
}

}
