/*
 * Drives the pet inside the popup ball with real windows, a model zip served by a local server
 * and, for the drag, the real pointer. A case hosts the model, builds a ball, gives it materials
 * that name the model's address and waits for the pet's modelSettled signal. A settled model need
 * not have drawn yet, so cases that depend on pixels also wait for an opaque part in the
 * renderer's frame. Other cases cover the switch between models, the warm-up worker, the event log
 * and the way from a signed-in server session to the ball. User settings, the TLS defaults, the
 * warm-up worker and the event sink are shared by the process.
 */
#include "../model/QtLogCapture.h"
#include "TestZip.h"
#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "float/ball/BotStateNotifier.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "pet/bundle/Live2DEvent.h"
#include "pet/model/ModelWarmUp.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppModel.h"
#include "pet/render/LAppTouchView.h"
#include "pet/views/Live2DWidget.h"
#include "pet/views/Live2dLoadingView.h"
#include "pet/views/PetInputShape.h"
#include "pet/views/VyrLive2DPet.h"
#include "support/desktop/DesktopShot.h"
#include "support/desktop/RealPointer.h"
#include "support/game/PlaySessionOver.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using lumiaro::VyrLive2DPet;
using test::waitUntil;

// A file that cannot be opened reads as empty, so a caller sees no difference between a missing
// file and one without content.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The generated character hosted as a model zip by the local server; its address.
QString hostCharacter(test::LocalServer& server, QTemporaryDir& folder, const QString& name)
{
    // The server's certificate authority is added to the process's default TLS settings before any
    // download. Without it, the HTTPS connection to the local server would not be accepted.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(contentsOf(server.caFile())));
    QSslConfiguration::setDefaultConfiguration(tls);
    std::vector<ZipEntry> entries;
    const QDir root(QStringLiteral(PET_CHARACTER_DIR));
    QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Names that start with a dot are left out, so hidden files do not end up in the model
        // zip. The others keep their path relative to the character's folder, which preserves its
        // subfolders.
        if (!QFileInfo(path).fileName().startsWith('.'))
            entries.push_back({root.relativeFilePath(path).toUtf8(), contentsOf(path)});
    }
    const QString path = folder.filePath(name);
    EXPECT_TRUE(writeZip(path, entries));
    return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
}

// Puts the address into the JSON shape the ball reads its materials from. The address is inserted
// as it stands, without JSON escaping.
QString materialsWithModel(const QString& url)
{
    return QStringLiteral(R"({"float_live2d":{"url":"%1"}})").arg(url);
}

// Looks the pet up among the ball's children and gives null if there is none, which is why the
// cases check the result before they use it.
VyrLive2DPet* petOf(VyrPopupBall& ball)
{
    return ball.findChild<VyrLive2DPet*>();
}

class BallPet : public testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name serves as the user id, so what one case stores for its user does
        // not show up in the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        UserConfig::setCurrentAgentId(QStringLiteral("agent-ballpet"));
        UserConfig::setPetStyle(UserConfig::PetStyle(0));
    }
    void TearDown() override { UserConfig::setUserId({}); }

    test::LocalServer server;
    QTemporaryDir folder;
};

TEST_F(BallPet, TheBallShowsTheCharactersModelInTheAnimatedStyleAndThePictureInTheComicOne)
{
    const QString url = hostCharacter(server, folder, QStringLiteral("ball_pet.zip"));
    // The play status and the session are declared before the ball, so they are destroyed after it
    // and stay valid for as long as the ball may use them.
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    VyrLive2DPet* pet = petOf(ball);
    ASSERT_NE(pet, nullptr) << "the ball holds no pet";
    ball.move(100, 0);
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    // Without any materials the pet waits with its placeholder.
    EXPECT_TRUE(pet->isVisible());
    EXPECT_TRUE(pet->loadingView()->isVisible());

    // The spy has to be listening before the materials are handed over, or an early signal would
    // be missed.
    QSignalSpy settled(pet, &VyrLive2DPet::modelSettled);
    ball.onFloatPageMaterialsChanged(materialsWithModel(url));
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    EXPECT_EQ(settled.last()[0].toString(), url);
    // With the model settled, the renderer takes the placeholder's place: one is visible and the
    // other is not.
    EXPECT_TRUE(ball.showsLive2DForCurrentBot());
    EXPECT_TRUE(pet->renderer()->isVisible());
    EXPECT_FALSE(pet->loadingView()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return pet->opacity() == 1.0f; }));
    // Visibility and full opacity do not prove that anything was painted, so the frame itself is
    // polled until it has an opaque tile.
    ASSERT_TRUE(waitUntil([&] {
        return !lumiaro::opaqueTiles(pet->renderer()->frame(), 8, 24).isEmpty();
    })) << "the ball's pet never drew a frame";

    test::saveDesktopShot("ball_pet.png");

    // The stored style and the ball are changed together, the setting first. The same order is
    // used on the way back.
    UserConfig::setPetStyle(UserConfig::PetStyle(1));
    ball.onPetStyleSelected(1);
    EXPECT_FALSE(pet->isVisible());
    EXPECT_FALSE(ball.showsLive2DForCurrentBot());

    UserConfig::setPetStyle(UserConfig::PetStyle(0));
    ball.onPetStyleSelected(0);
    EXPECT_TRUE(pet->isVisible());
    // The renderer is visible at once, with no new wait for the model, so the comic style had
    // merely hidden it.
    EXPECT_TRUE(pet->renderer()->isVisible());

    // The pet goes with the ball, and stops drawing.
    ball.hide();
    EXPECT_FALSE(pet->renderer()->isVisible());
    // A null frame shows that the last picture was dropped and not just covered.
    EXPECT_TRUE(pet->renderer()->frame().isNull());
}

/// Counts the pointer events that reach a widget, as its own handlers see them.
class PointerEvents : public QObject {
public:
    // An event filter sees the events before the widget's own handlers do, so the counts do not
    // depend on what those handlers accept.
    explicit PointerEvents(QWidget* widget) { widget->installEventFilter(this); }
    int presses = 0;
    int moves = 0;
    int releases = 0;
    int doubleClicks = 0;
    /// Where the held button's moves were, in the widget.
    QList<QPointF> dragPath;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison gives 0 or 1, so adding it counts the matching events.
        presses += event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // Moves count only while the left button alone is held, so plain hovering adds nothing
            // to the path.
            if (move->buttons() == Qt::LeftButton) {
                ++moves;
                dragPath.append(move->position());
            }
        }
        releases += event->type() == QEvent::MouseButtonRelease;
        doubleClicks += event->type() == QEvent::MouseButtonDblClick;
        // Returning false passes the event on, so the widget behaves as it would without the
        // counter.
        return false;
    }
};

/// A point low on the model's drawn part, where a press reaches the ball and not the desktop below
/// and where leading the gaze to it differs plainly from following the cursor.
QPoint lowOnTheModel(const VyrLive2DPet& pet)
{
    const QRegion drawn = lumiaro::petInputRegion(pet);
    // The row lies three quarters down the drawn area: with a top of 100 and a height of 400 it is
    // 400.
    const int low = drawn.boundingRect().top() + drawn.boundingRect().height() * 3 / 4;
    // A region is a set of rectangles. Of those that cross the row, the widest is taken and its
    // middle used, which keeps the point well away from the model's edge.
    QRect widest;
    for (const QRect& rect : drawn)
        if (rect.top() <= low && rect.bottom() >= low && rect.width() > widest.width())
            widest = rect;
    return pet.mapToGlobal(QPoint(widest.center().x(), low));
}

TEST_F(BallPet, DraggingTheModelMovesTheBallWhileTheModelFollowsTheDragUntilTheRelease)
{
    // The case moves the system's pointer, so it cannot run where none is available.
    ASSERT_TRUE(RealPointer::available());
    RealPointer::returnToStart();
    const QString url = hostCharacter(server, folder, QStringLiteral("ball_drag.zip"));
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    VyrLive2DPet* pet = petOf(ball);
    ASSERT_NE(pet, nullptr);
    ball.move(100, 0);
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    QSignalSpy settled(pet, &VyrLive2DPet::modelSettled);
    ball.onFloatPageMaterialsChanged(materialsWithModel(url));
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    lumiaro::Live2DWidget* renderer = pet->renderer();
    ASSERT_TRUE(waitUntil([&] { return pet->opacity() == 1.0f; }));
    // A slow renderer may still show a clear frame: the point is taken on the first drawn one.
    ASSERT_TRUE(waitUntil([&] {
        return !lumiaro::opaqueTiles(pet->renderer()->frame(), 8, 24).isEmpty();
    })) << "the ball's pet never drew a frame";
    const QPoint press = lowOnTheModel(*pet);
    // The window takes the pointer where the model is drawn once its hover tick has seen a frame.
    ASSERT_TRUE(waitUntil([&] { return ball.inputRegion().contains(ball.mapFromGlobal(press)); }));

    // Counting and spying start after the model has loaded, so the numbers below belong to the
    // gestures that follow.
    PointerEvents seen(renderer);
    pet_test::QtLogCapture log;
    QSignalSpy moved(&ball, &VyrPopupBall::floatBallMoved);
    QSignalSpy clicked(&ball, &VyrPopupBall::clicked);
    const QPoint start = ball.pos();
    const QPoint offset(60, 40);
    // The press is converted to the renderer's coordinates before the drag. Once the ball has
    // moved, the same desktop point would map to another place in the widget.
    const QPoint local = renderer->mapFromGlobal(press);
    RealPointer pointer;
    pointer.moveTo(press);
    pointer.press();
    pointer.dragTo(press + offset, 6);

    // The ball must travel exactly as far as the pointer, 60 to the right and 40 down.
    ASSERT_TRUE(waitUntil([&] { return ball.pos() == start + offset; }));
    EXPECT_EQ(seen.presses, 1);
    ASSERT_GE(seen.moves, 1);
    // While the button is held the model leans towards where it was taken, as the drag went on
    // under the pointer that the window follows, and not towards the cursor on the desktop.
    const lumiaro::LAppTouchView* view = lumiaro::LAppDelegate::GetInstance()->GetView();
    ASSERT_NE(view, nullptr);
    // The touch keeps the point where the model was taken, even though the window has moved since.
    EXPECT_EQ(view->GetTouchState().startX, float(local.x()));
    EXPECT_EQ(view->GetTouchState().startY, float(local.y()));
    const lumiaro::LAppModel* model = lumiaro::LAppLive2DManager::GetInstance()->GetModel(0);
    ASSERT_NE(model, nullptr);
    // The model's point is where the pointer was at the move before the last one.
    const QPointF led =
        seen.dragPath.size() > 1 ? seen.dragPath[seen.dragPath.size() - 2] : QPointF(local);
    // With a single recorded move, the point before it is the press itself. Both sides are
    // compared in view coordinates, because the drag target is kept in those.
    EXPECT_NEAR(model->dragTarget().targetX(), view->TransformViewX(float(led.x())), 1e-4);
    EXPECT_NEAR(model->dragTarget().targetY(), view->TransformViewY(float(led.y())), 1e-4);

    pointer.release();
    // The move is announced once, on the release, and the gesture does not count as a click as
    // well.
    ASSERT_TRUE(waitUntil([&] { return moved.count() == 1; }));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(seen.releases, 1);
    EXPECT_EQ(log.count(QStringLiteral("[APP]tap point")), 1) << "the model never let go";
    EXPECT_EQ(ball.pos(), start + offset);

    // A double click on the model is the ball's, as it was; the model sees both presses.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QSignalSpy doubleClicked(&ball, &VyrPopupBall::doubleClicked);
    // The ball now stands elsewhere, so the point on the model has to be worked out again.
    const QPoint again = lowOnTheModel(*pet);
    pointer.doubleClickAt(again);
    ASSERT_TRUE(waitUntil([&] { return doubleClicked.count() == 1; }));
    // The first press and release of the pair give the one click, and the second is reported as
    // the double click.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(seen.doubleClicks, 1);
    // One release came from the drag and two from the double click.
    EXPECT_EQ(seen.releases, 3);
    EXPECT_EQ(ball.pos(), start + offset);
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(BallPet, ACharactersLayoutWaitsForItsModelToShowNotForItToBeAskedFor)
{
    const QString first = hostCharacter(server, folder, QStringLiteral("first.zip"));
    const QString second = hostCharacter(server, folder, QStringLiteral("second.zip"));
    lumiaro::buddy::BuddyPlayStatus play;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    VyrLive2DPet* pet = petOf(ball);
    ASSERT_NE(pet, nullptr);
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    QSignalSpy settled(pet, &VyrLive2DPet::modelSettled);
    ball.onFloatPageMaterialsChanged(materialsWithModel(first));
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    ASSERT_EQ(pet->loadedUrl(), first);

    // The second model is asked for and still on its way; the first one shows.
    pet->handleMaterialsChange(second);
    // The wish changes within the call, while the loaded address stays at the first model. No
    // events have run yet, so the download cannot have finished.
    ASSERT_EQ(pet->desiredUrl(), second);
    ASSERT_EQ(pet->loadedUrl(), first);
    // The layout is put off just for the model that is not showing yet; for the one on screen it
    // can be applied at once.
    EXPECT_TRUE(ball.shouldDeferAgentLayout(QStringLiteral("agent-ballpet"), second));
    EXPECT_FALSE(ball.shouldDeferAgentLayout(QStringLiteral("agent-ballpet"), first));
    ASSERT_TRUE(waitUntil([&] { return pet->loadedUrl() == second; }));
    // Once the second model is loaded, the same question gets the opposite answer.
    EXPECT_FALSE(ball.shouldDeferAgentLayout(QStringLiteral("agent-ballpet"), second));
}

TEST_F(BallPet, AModelRequestStopsARunningWarmUpRound)
{
    // These flags are written on the worker's thread and read on the test's, so they are atomic.
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    lumiaro::live2d::warmUpWorker().post([&](std::atomic<bool>& cancel) {
        started = true;
        // Left alone, the round would last at least 5000 x 1 ms, about five seconds. It looks at
        // cancel before each sleep, so a request ends it early.
        for (int i = 0; i < 5000 && !cancel; ++i)
            QThread::msleep(1); // A long round of work that looks for its cancel.
        // The reason the loop ended is kept here: true means it was cancelled, false that it ran
        // to its end.
        sawCancel = cancel.load();
    });
    // The request has to meet a round that is already running, not one still waiting to begin.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));

    const QString url = hostCharacter(server, folder, QStringLiteral("ball_warm.zip"));
    VyrLive2DPet pet;
    pet.handleMaterialsChange(url);
    EXPECT_TRUE(lumiaro::live2d::userLoadActive.load());
    // The worker's job refers to this function's local flags, so it has to be over before they go
    // out of scope.
    ASSERT_TRUE(waitUntil([&] { return !lumiaro::live2d::warmUpWorker().isRunning(); }));
    EXPECT_TRUE(sawCancel.load()) << "the warm-up round ran on beside the user's request";
}

TEST(PetRenderer, HidingAndShowingTheRendererAreWrittenToThePetsEventLog)
{
    std::mutex mutex;
    QStringList lines;
    // The sink and the reader below take the same mutex, so a line may come from another thread
    // while the list is being read.
    lumiaro::live2d::setEventSink([&](const QString& line) {
        const std::lock_guard lock(mutex);
        lines.append(line);
    });
    const auto events = [&] {
        const std::lock_guard lock(mutex);
        // Just the second word of a line is compared, so "a event=pause b" would give
        // "event=pause" and the other words may differ from run to run.
        QStringList names;
        for (const QString& line : lines)
            names.append(line.section(QLatin1Char(' '), 1, 1));
        return names;
    };
    {
        lumiaro::Live2DWidget renderer;
        renderer.resize(270, 540);
        renderer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&renderer));
        renderer.hide();
        renderer.show();
        // The comparison is made while the renderer still exists, so nothing its destruction may
        // log gets into the list.
        EXPECT_EQ(events(),
                  QStringList({QStringLiteral("event=resume"), QStringLiteral("event=pause"),
                               QStringLiteral("event=resume")}));
    }
    // The sink refers to the local mutex and list, so it is taken out before they are destroyed.
    lumiaro::live2d::setEventSink({});
}

class BallPetSignedIn : public test::WithSession {};

TEST_F(BallPetSignedIn, TheCurrentCharactersModelComesFromTheServerAndShowsInTheBall)
{
    signIn();
    // The model is downloaded from the session's server over TLS, so its certificate authority has
    // to be known before the fetch.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(contentsOf(server.caFile())));
    QSslConfiguration::setDefaultConfiguration(tls);
    const QString lin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
    // The character is made the current one before the notifier and the ball are built, as it is
    // this character's materials that should reach the ball.
    UserConfig::setCurrentAgentId(lin);
    UserConfig::setPetStyle(UserConfig::PetStyle(0));

    lumiaro::buddy::BuddyPlayStatus play;
    // As the float window does: the current character's materials reach the ball.
    AgentInfoManager agents;
    lumiaro::BotStateNotifier materials{agents};
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    QObject::connect(&materials, &lumiaro::BotStateNotifier::floatPageMaterialsChanged, &ball,
                     &VyrPopupBall::onFloatPageMaterialsChanged);
    VyrLive2DPet* pet = petOf(ball);
    ASSERT_NE(pet, nullptr);
    ball.move(100, 0);
    ball.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ball));
    QSignalSpy settled(pet, &VyrLive2DPet::modelSettled);
    // The connection and the spy are in place by now. The fetched materials pass from the agents
    // through the notifier to the ball, whose pet then loads the model.
    agents.fetchAndUpdate(lin);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    // Just the end of the address is compared, so the local server's host and port do not matter.
    EXPECT_TRUE(settled.last()[0].toString().endsWith(QStringLiteral("/files/pet/lin/pet_a.zip")))
        << settled.last()[0].toString().toStdString();
    EXPECT_TRUE(pet->renderer()->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return !lumiaro::opaqueTiles(pet->renderer()->frame(), 8, 24).isEmpty();
    })) << "the character's model never drew a frame";
    test::saveDesktopShot("ball_pet_lin.png");
}

}
