#include "../model/QtLogCapture.h"
#include "RenderFixture.h"

#include "pet/model/LAppPlatform.h"
#include "pet/model/Puppet.h"
#include "pet/render/GlCalls.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>

using lumiaro::LAppLive2DManager;
using lumiaro::Live2DWidget;
using pet_test::characterModel;
using pet_test::waitFor;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 540;

// The models and the model path live as long as the process: each pet here starts without the
// ones an earlier case left, which its widget would otherwise load and animate as it is shown.
struct NoModelLeft {
    NoModelLeft()
    {
        LAppLive2DManager::ReleaseInstance();
        LAppLive2DManager::ForgetModelPaths();
    }
};

struct ShownPet {
    NoModelLeft fresh;
    std::unique_ptr<Live2DWidget> widget = std::make_unique<Live2DWidget>();
    int answers = 0;
    bool applied = false;

    ShownPet()
    {
        widget->setWindowFlags(Qt::FramelessWindowHint);
        widget->resize(kWidth, kHeight);
        widget->move(200, 100);
        widget->show();
    }

    bool load(const QString& path = characterModel())
    {
        widget->addInitModelAsync(path, [this](bool ok) {
            ++answers;
            applied = ok;
        });
        return waitFor([this] { return answers > 0; });
    }
};

}

TEST(Live2DWidget, DrawsTheCharacterUprightIntoAPremultipliedFrame)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->renderNow(true);
    const QImage frame = pet.widget->frame();
    ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
    ASSERT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    if (const QString out = qEnvironmentVariable("PET_FRAME_OUT"); !out.isEmpty())
        frame.save(out); // for looking at the frame
    if (const QString out = qEnvironmentVariable("PET_DESKTOP_OUT"); !out.isEmpty()) {
        pet_test::waitFor([] { return false; }, 500); // let the compositor show it
        QGuiApplication::primaryScreen()->grabWindow(0).save(out); // the desktop as a user sees it
    }

    int covered = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = row[x];
            ASSERT_LE(qRed(p), qAlpha(p)) << x << "," << y;
            ASSERT_LE(qGreen(p), qAlpha(p)) << x << "," << y;
            ASSERT_LE(qBlue(p), qAlpha(p)) << x << "," << y;
            covered += qAlpha(p) > 0;
        }
    }
    EXPECT_GT(covered, kWidth * kHeight / 5);

    // Upright: the face is in the upper part of the frame and the hem of the dress at the bottom.
    const QImage straight = frame.convertToFormat(QImage::Format_ARGB32);
    const auto meanRow = [&](QRgb colour, int tolerance) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < straight.height(); ++y)
            for (int x = 0; x < straight.width(); ++x) {
                const QRgb p = straight.pixel(x, y);
                if (qAlpha(p) == 255 && std::abs(qRed(p) - qRed(colour)) <= tolerance
                    && std::abs(qGreen(p) - qGreen(colour)) <= tolerance
                    && std::abs(qBlue(p) - qBlue(colour)) <= tolerance) {
                    sum += y;
                    ++n;
                }
            }
        return n > 50 ? sum / n : -1.0;
    };
    const double face = meanRow(qRgb(0xFF, 0xE3, 0xD3), 6);
    const double hem = meanRow(qRgb(0x6A, 0x4B, 0xF0), 10);
    ASSERT_GE(face, 0);
    ASSERT_GE(hem, 0);
    EXPECT_LT(face, kHeight * 0.4);
    EXPECT_GT(hem, kHeight * 0.7);
}

namespace {

double g_fakeSeconds = 1000.0;
double fakeClock()
{
    return g_fakeSeconds;
}

// The face in a 270 × 540 frame: between the hair's top and the chin.
const QRect kFace(60, 120, 150, 80);
// The pupils' colour in the violet character.
constexpr QRgb kPupil = qRgb(53, 38, 99);

double pupilCentreX(const QImage& frame)
{
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = kFace.top(); y <= kFace.bottom(); ++y)
        for (int x = kFace.left(); x <= kFace.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 200 && std::abs(qRed(p) - qRed(kPupil)) <= 18
                && std::abs(qGreen(p) - qGreen(kPupil)) <= 18
                && std::abs(qBlue(p) - qBlue(kPupil)) <= 18) {
                sum += x;
                ++n;
            }
        }
    return n > 0 ? sum / n : -1;
}

}

TEST(Live2DWidget, TheEyesCloseDuringTheIdleMotionsBlink)
{
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false); // every frame below is ours, on our clock

    int openest = 0;
    int closest = 1 << 30;
    // Both idle motions blink within their first two seconds.
    for (int frame = 0; frame < 90; ++frame) {
        g_fakeSeconds += 1.0 / 30.0;
        pet.widget->renderNow(true);
        const int white = pet_test::countNear(pet.widget->frame(), qRgb(255, 255, 255), 12, kFace);
        openest = std::max(openest, white);
        closest = std::min(closest, white);
    }
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
    EXPECT_GT(openest, 60);
    EXPECT_LT(closest, openest / 5);
}

// An idle tick draws only when the models moved visibly since the frame on show.
TEST(Live2DWidget, TheModelsKnowHowFarTheyMovedSinceTheFrameOnShow)
{
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false);
    g_fakeSeconds += 1.0 / 30.0;
    pet.widget->renderNow(true);
    LAppLive2DManager* manager = LAppLive2DManager::GetInstance();

    // Everything is where it was drawn, and one tick of the idle motion moves it by a sliver.
    EXPECT_EQ(manager->LargestMoveSinceDrawn(), 0.0f);
    g_fakeSeconds += 1.0 / 45.0;
    lumiaro::LAppPlatform::UpdateTime();
    manager->UpdateModels();
    EXPECT_LT(manager->LargestMoveSinceDrawn(), 3.0f);

    // Half a second of the head turning towards a drag far to the right moves it by pixels.
    manager->OnDrag(1.0f, 0.0f);
    for (int frame = 0; frame < 15; ++frame) {
        g_fakeSeconds += 1.0 / 30.0;
        lumiaro::LAppPlatform::UpdateTime();
        manager->UpdateModels();
    }
    EXPECT_GT(manager->LargestMoveSinceDrawn(), 3.0f);
    manager->OnDrag(0.0f, 0.0f);

    // Drawn again, it starts from that frame; a new opacity is a change of its own.
    pet.widget->renderNow(true);
    EXPECT_EQ(manager->LargestMoveSinceDrawn(), 0.0f);
    manager->SetModelOpacity(0.5f);
    EXPECT_EQ(manager->LargestMoveSinceDrawn(), std::numeric_limits<float>::infinity());
    manager->SetModelOpacity(1.0f);
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
}

// The first frame after a pause runs on a clock that stood still: the hair hangs where it did.
TEST(Live2DWidget, AStoppedClockLeavesTheModelsWhereTheyWereDrawn)
{
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false);
    // A second on: the idle motion has faded in and the hair swings.
    for (int frame = 0; frame < 45; ++frame) {
        g_fakeSeconds += 1.0 / 45.0;
        pet.widget->renderNow(true);
    }
    LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
    for (int update = 0; update < 5; ++update) {
        lumiaro::LAppPlatform::UpdateTime();
        manager->UpdateModels();
        EXPECT_EQ(manager->LargestMoveSinceDrawn(), 0.0f) << "update " << update;
    }
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
}

// A frame read at once is read only where the models were drawn, and what the frame before held
// outside that is cleared: it equals the same frame read whole.
TEST(Live2DWidget, AFrameReadWhereTheModelsWereDrawnEqualsTheWholeFrame)
{
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false);
    LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
    // The head and the hair turned far to one side, then to the other: the drawn area moves.
    for (const float side : {1.0f, -1.0f}) {
        manager->OnDrag(side, 0.0f);
        for (int frame = 0; frame < 45; ++frame) {
            g_fakeSeconds += 1.0 / 45.0;
            pet.widget->renderNow(true);
        }
    }
    const QImage withinDrawn = pet.widget->frame().copy();

    // The clock stands still: the next frame is the same, read whole as it was drawn the time
    // before.
    pet.widget->renderNow(false);
    pet.widget->renderNow(false);
    const QImage whole = pet.widget->frame();
    ASSERT_EQ(whole.size(), withinDrawn.size());
    int differing = 0, clear = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            differing += whole.pixel(x, y) != withinDrawn.pixel(x, y);
            clear += qAlpha(whole.pixel(x, y)) == 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(clear, whole.width() * whole.height() / 4) << "the character fills the frame";
    manager->OnDrag(0.0f, 0.0f);
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
}

// An idle tick draws when the models moved visibly; while the idle motion plays alone it draws at
// most ten times a second of the models' clock, and a turn of the face, with the swing of the hair
// after it, at every tick that moves it.
TEST(Live2DWidget, TheIdleMotionAloneIsDrawnTenTimesASecondATurnAtEveryTick)
{
    constexpr double kTick = 1.0 / 45.0;
    constexpr float kStillPixels = 0.5f;
    constexpr float kIdleMotionSeconds = 0.1f;
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false); // every tick below is ours, on our clock
    g_fakeSeconds += kTick;
    pet.widget->renderNow(true);
    LAppLive2DManager* manager = LAppLive2DManager::GetInstance();
    // Ticks as the widget's: the models updated, drawn only when a frame is wanted (once more on
    // the clock that stands, which moves nothing).
    const auto tick = [&] {
        g_fakeSeconds += kTick;
        lumiaro::LAppPlatform::UpdateTime();
        manager->UpdateModels();
        if (!manager->FrameWanted(kStillPixels, kIdleMotionSeconds))
            return false;
        pet.widget->renderNow(true);
        return true;
    };

    EXPECT_FALSE(manager->OnlyIdleMotionPlays()) << "the face has not stood still for long";
    for (int i = 0; i < 45; ++i)
        tick();
    ASSERT_TRUE(manager->OnlyIdleMotionPlays());
    constexpr int kIdleTicks = 45 * 10;
    int drawn = 0;
    int fewestTicksApart = kIdleTicks;
    for (int i = 0, last = -1; i < kIdleTicks; ++i) {
        if (!tick())
            continue;
        ++drawn;
        if (last >= 0)
            fewestTicksApart = std::min(fewestTicksApart, i - last);
        last = i;
    }
    EXPECT_GE(fewestTicksApart * kTick, kIdleMotionSeconds);
    EXPECT_LE(drawn, 10 * 10);
    EXPECT_GT(drawn, 4 * 10) << "the idle motion moves visibly several times a second";

    // The face turns towards a drag far to the right: each tick of the turn draws, until the
    // face stands still on its target.
    manager->OnDrag(1.0f, 0.0f);
    EXPECT_FALSE(manager->OnlyIdleMotionPlays());
    constexpr int kTurnTicks = 10;
    int turnDrawn = 0;
    for (int i = 0; i < kTurnTicks; ++i)
        turnDrawn += tick();
    EXPECT_GE(turnDrawn, kTurnTicks - 2) << turnDrawn << " of " << kTurnTicks;
    const lumiaro::puppet::DragTarget& face = manager->GetModel(0)->dragTarget();
    for (int i = 0; i < 45 * 5 && face.secondsAtRest() == 0; ++i)
        tick();
    ASSERT_GT(face.secondsAtRest(), 0.0f) << "the face came to rest";
    EXPECT_FALSE(manager->OnlyIdleMotionPlays()) << "the hair swings on from the turn";
    for (int i = 0; i < 45 * 2 && !manager->OnlyIdleMotionPlays(); ++i)
        tick();
    EXPECT_TRUE(manager->OnlyIdleMotionPlays());
    manager->OnDrag(0.0f, 0.0f);
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
}

TEST(Live2DWidget, TheGazeFollowsTheCursorAcrossTheDesktop)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint centre = pet.widget->mapToGlobal(pet.widget->rect().center());

    const auto lookAt = [&](QPoint target) {
        QCursor::setPos(target);
        // Long enough for the head to turn, shorter than the second after which a resting cursor
        // lets the gaze return to the front.
        QElapsedTimer clock;
        clock.start();
        pet_test::waitFor([&] { return clock.hasExpired(600); });
        // The idle motions blink now and then: a frame with the eyes open, the cursor moving by a
        // pixel meanwhile so that it never rests long enough for the gaze to turn back.
        double pupil = -1;
        int nudge = 0;
        pet_test::waitFor([&] {
            pet.widget->renderNow(true);
            pupil = pupilCentreX(pet.widget->frame());
            if (pupil < 0)
                QCursor::setPos(target + QPoint(0, ++nudge % 2));
            return pupil >= 0;
        });
        return pupil;
    };
    const double right = lookAt(QPoint(screen.right(), centre.y()));
    const double left = lookAt(QPoint(screen.left(), centre.y()));
    ASSERT_GE(right, 0);
    ASSERT_GE(left, 0);
    EXPECT_GT(right - left, 5.0);
}

TEST(Live2DWidget, TheModelOpacityScalesColourAndAlphaOfEveryLayer)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    pet.widget->setRenderingActive(false);
    struct Census {
        int opaque = 0;
        int covered = 0;
        int colourAboveAlpha = 0;
    };
    const auto census = [&](float opacity) {
        pet.widget->setModelOpacity(opacity);
        pet.widget->renderNow(true);
        Census c;
        const QImage& frame = pet.widget->frame();
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = row[x];
                c.opaque += qAlpha(p) == 255;
                c.covered += qAlpha(p) > 0;
                c.colourAboveAlpha += std::max({qRed(p), qGreen(p), qBlue(p)}) > qAlpha(p);
            }
        }
        return c;
    };
    const Census full = census(1.0f);
    const Census half = census(0.5f);
    const Census none = census(0.0f);
    EXPECT_GT(full.opaque, 10000);
    // Half opacity on every mesh: layers over one another add up, but nothing is opaque.
    EXPECT_EQ(half.opaque, 0);
    EXPECT_GT(half.covered, full.covered * 99 / 100)
        << "only the faintest edge pixels round to nothing";
    EXPECT_EQ(half.colourAboveAlpha, 0);
    EXPECT_EQ(none.covered, 0) << "fully faded out on the frame drawn at once";
}

TEST(Live2DWidget, ARestingCursorLetsTheGazeReturnToTheFrontAfterASecond)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    const QPoint centre = pet.widget->mapToGlobal(pet.widget->rect().center());
    const auto target = [] {
        const lumiaro::LAppModel* model = LAppLive2DManager::GetInstance()->GetModel(0);
        return std::make_pair(model->dragTarget().targetX(), model->dragTarget().targetY());
    };
    // The pet's rest clock starts when it sees the pointer arrive, which is after this one starts:
    // however late this process sees the gaze move, it cannot see it come back within a second.
    QElapsedTimer rest;
    rest.start();
    QCursor::setPos(screen.right(), centre.y());
    ASSERT_TRUE(waitFor([&] { return target().first == 1.0f; }, 2000))
        << "the desktop's right edge is as far right as the gaze goes";
    EXPECT_EQ(target().second, 0.0f);
    ASSERT_TRUE(waitFor([&] { return target().first == 0.0f; }, 3000));
    EXPECT_GE(rest.elapsed(), 1000);
}

TEST(Live2DWidget, ADragOnTheModelLeadsItsGazeAndReleasingLetsGo)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    const auto target = [] {
        const lumiaro::LAppModel* model = LAppLive2DManager::GetInstance()->GetModel(0);
        return std::make_pair(model->dragTarget().targetX(), model->dragTarget().targetY());
    };
    QTest::mousePress(pet.widget.get(), Qt::LeftButton, {}, QPoint(45, 90));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 90), pet.widget->mapToGlobal(QPointF(60, 90)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(pet.widget.get(), &move);
    // The target is where the pointer was at the event before: (45, 90) in a 270 × 540 widget.
    EXPECT_NEAR(target().first, (45.0f - 135.0f) * 2.0f / 540.0f, 1e-4);
    EXPECT_NEAR(target().second, (270.0f - 90.0f) * 2.0f / 540.0f, 1e-4);
    QTest::mouseRelease(pet.widget.get(), Qt::LeftButton, {}, QPoint(60, 90));
    EXPECT_EQ(target(), std::make_pair(0.0f, 0.0f));
}

namespace {

int coveredPixels(const QImage& frame)
{
    int covered = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            covered += qAlpha(row[x]) > 0;
    }
    return covered;
}

}

TEST(Live2DWidget, ALostContextIsBuiltAnewAndThePetIsDrawnAgain)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->renderNow(true);
    const int before = coveredPixels(pet.widget->frame());
    ASSERT_GT(before, kWidth * kHeight / 5);

    // The native context goes and a new one stands in its place, empty of what was drawn with.
    pet_test::QtLogCapture log;
    QOpenGLContext* lost = pet.widget->GetContext();
    ASSERT_TRUE(lost->create());
    ASSERT_TRUE(pet_test::waitFor([&] {
        pet.widget->renderNow(true);
        return !pet.widget->frame().isNull()
               && coveredPixels(pet.widget->frame()) > kWidth * kHeight / 5;
    }));
    EXPECT_EQ(log.count("GL context lost (driver reset), rebuilding 1/"), 1);
    EXPECT_EQ(log.count("render unavailable"), 0);
    EXPECT_NEAR(coveredPixels(pet.widget->frame()), before, before / 20);
}

// Loads the character, hands every later tick to the case and draws one frame on the case's
// clock; `covered` is how much of the frame the character covers.
void drawFirstFrame(ShownPet& pet, int* covered)
{
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false); // every tick after this is the case's, on its clock
    g_fakeSeconds += 1.0 / 30.0;
    pet.widget->renderNow(true);
    *covered = coveredPixels(pet.widget->frame());
    ASSERT_GT(*covered, kWidth * kHeight / 5);
}

// Once idle, a tick whose models stand still leaves the frame on show untouched; one whose models
// moved on a context that went away builds it anew and draws the models it brought.
TEST(Live2DWidget, IdleTicksDrawOnlyWhatMovedAndSurviveALostContext)
{
    constexpr int kIdleAfterMs = 2100;
    constexpr int kTickGapMs = 30;
    constexpr int kMostTicks = 40;
    lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
    ShownPet pet;
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(drawFirstFrame(pet, &before));
    const auto tick = [&] {
        waitFor([] { return false; }, kTickGapMs); // past the pacing of the tick before
        pet.widget->onUpdateTimer();
    };
    waitFor([] { return false; }, kIdleAfterMs);
    tick();
    ASSERT_EQ(pet.widget->frameInterval(), 1000 / 45) << "the widget did not go idle";

    // The clock stands: nothing moved, and the frame on show is not even written to.
    const qint64 shown = pet.widget->frame().cacheKey();
    tick();
    tick();
    EXPECT_EQ(pet.widget->frame().cacheKey(), shown);

    pet_test::QtLogCapture log;
    ASSERT_TRUE(pet.widget->GetContext()->create());
    // The idle motion moves slowly: it takes a few ticks to move by what a frame shows.
    const auto tickOnUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < kMostTicks && !done(); ++i) {
            g_fakeSeconds += 1.0 / 15.0;
            tick();
        }
    };
    tickOnUntil([&] { return log.count("rebuilding 1/") > 0; });
    const qint64 rebuilt = pet.widget->frame().cacheKey();
    tickOnUntil([&] { return pet.widget->frame().cacheKey() != rebuilt; });
    tick(); // the clock stands again: the read still pending is taken in
    lumiaro::LAppPlatform::SetClockForTesting(nullptr);
    EXPECT_EQ(log.count("GL context lost (driver reset), rebuilding 1/"), 1);
    ASSERT_FALSE(pet.widget->frame().isNull());
    EXPECT_NEAR(coveredPixels(pet.widget->frame()), before, before / 20);
}

namespace {

bool g_clockBroken = false;
double breakableClock()
{
    if (g_clockBroken)
        throw std::runtime_error("clock broken");
    return g_fakeSeconds;
}

// Puts the clock back however the case ends.
struct BreakableClock {
    BreakableClock() { lumiaro::LAppPlatform::SetClockForTesting(&breakableClock); }
    ~BreakableClock()
    {
        g_clockBroken = false;
        lumiaro::LAppPlatform::SetClockForTesting(nullptr);
    }
};

}

// A frame whose models could not be updated shows nothing, read at once or a tick later; the
// next one that updates draws the models again, even on an idle tick where none of them moved.
TEST(Live2DWidget, AFailedUpdateLeavesAClearedFrameAndTheNextDrawsAgain)
{
    constexpr int kIdleAfterMs = 2100;
    constexpr int kTickGapMs = 30;
    constexpr int kMostTicks = 5;
    const BreakableClock clock;
    ShownPet pet;
    int drawn = 0;
    ASSERT_NO_FATAL_FAILURE(drawFirstFrame(pet, &drawn));
    const auto shown = [&] { return coveredPixels(pet.widget->frame()); };

    pet_test::QtLogCapture log;
    g_clockBroken = true;
    pet.widget->renderNow(true);
    EXPECT_EQ(shown(), 0) << "read at once";
    g_clockBroken = false;
    pet.widget->renderNow(true);
    EXPECT_NEAR(shown(), drawn, drawn / 20);

    g_clockBroken = true;
    pet.widget->renderNow(false);
    pet.widget->renderNow(false);
    EXPECT_EQ(shown(), 0) << "read a tick later";
    EXPECT_EQ(log.count("[Live2DWidget] render update exception: clock broken"), 3);

    // Idle, with the clock standing: the models stand where the last frame drew them.
    const auto tick = [&] {
        waitFor([] { return false; }, kTickGapMs); // past the pacing of the tick before
        pet.widget->onUpdateTimer();
    };
    g_clockBroken = false;
    pet.widget->renderNow(true);
    waitFor([] { return false; }, kIdleAfterMs);
    tick();
    ASSERT_EQ(pet.widget->frameInterval(), 1000 / 45) << "the widget did not go idle";
    g_clockBroken = true;
    for (int i = 0; i < kMostTicks && shown() > 0; ++i)
        tick();
    EXPECT_EQ(shown(), 0) << "idle";
    g_clockBroken = false;
    for (int i = 0; i < kMostTicks && shown() == 0; ++i)
        tick();
    EXPECT_NEAR(shown(), drawn, drawn / 20);
}

TEST(Live2DWidget, AfterThreeRebuildsTheFourthLossGivesUpOnce)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    QSignalSpy failed(pet.widget.get(), &Live2DWidget::renderFailed);
    pet_test::QtLogCapture log;
    for (int loss = 1; loss <= 4; ++loss) {
        // Each loss takes the context that the rebuild before made.
        ASSERT_TRUE(pet.widget->GetContext()) << "loss " << loss;
        ASSERT_TRUE(pet.widget->GetContext()->create());
        pet.widget->renderNow(true);
    }
    EXPECT_EQ(log.count("GL context lost (driver reset), rebuilding 3/3"), 1);
    EXPECT_EQ(log.count("GL context lost (driver reset), rebuilding"), 3);
    EXPECT_EQ(log.count("render unavailable (context lost too many times)"), 1);
    EXPECT_TRUE(pet.widget->isRenderUnavailable());
    ASSERT_TRUE(waitFor([&] { return failed.size() > 0; }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(pet.widget->frame().isNull());
    EXPECT_FALSE(pet.widget->isTimerRunning());
}

namespace {

/// What the character is drawn with, beside the puppet's parameters.
struct Drawing {
    QSize size{kWidth, kHeight};
    lumiaro::puppet::Matrix44 mvp;
    float alpha = 1;
};

QImage drawInto(lumiaro::GlPuppetRenderer& renderer, const lumiaro::puppet::Puppet& puppet,
                const Drawing& drawing)
{
    QOpenGLFramebufferObject target(drawing.size, QOpenGLFramebufferObject::NoAttachment,
                                    GL_TEXTURE_2D, 0x8058 /* GL_RGBA8 */);
    target.bind();
    lumiaro::gl::viewport(drawing.size.width(), drawing.size.height());
    renderer.setMvpMatrix(drawing.mvp);
    renderer.setModelColor(1, 1, 1, drawing.alpha);
    EXPECT_TRUE(renderer.drawModel(puppet, true));
    QImage frame(drawing.size, QImage::Format_ARGB32_Premultiplied);
    lumiaro::gl::readPixelsBgra(drawing.size.width(), drawing.size.height(), frame.bits());
    target.release();
    return frame;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + b.width() * b.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}

// The irises are clipped by the eye whites. Where the shaders read the pixel they draw over, the
// coverage of the masks goes into a second attachment of the frame's own target, and every frame
// is the frame drawn with the masks in a target of their own, however the masks moved.
TEST(GlPuppetRenderer, MasksInTheFramesOwnTargetDrawWhatATargetOfTheirOwnDraws)
{
    using lumiaro::GlPuppetRenderer;
    using lumiaro::puppet::internId;
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->setRenderingActive(false);
    QOpenGLContext* context = pet.widget->GetContext();
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    ASSERT_TRUE(context->makeCurrent(&surface));
    const lumiaro::LAppModel* model = LAppLive2DManager::GetInstance()->GetModel(0);
    lumiaro::puppet::Puppet& puppet = *model->model();
    const auto set = [&](const char* parameter, float value) {
        puppet.setValue(internId(parameter), value);
        puppet.update();
    };
    // Upright and whole in the frame, as the pet's window shows it.
    Drawing drawing;
    drawing.mvp.scale(1.0f, float(kWidth) / float(kHeight));
    drawing.mvp.multiplyBy(*model->modelMatrix());
    // Each way keeps its renderer from frame to frame, as a model does.
    auto inFrame = std::make_unique<GlPuppetRenderer>();
    auto ownTarget = std::make_unique<GlPuppetRenderer>();
    for (GlPuppetRenderer* renderer : {inFrame.get(), ownTarget.get()})
        for (int i = 0; i < puppet.textureCount(); ++i)
            renderer->bindTexture(i, model->GetRenderer()->boundTexture(i));
    const auto drawBothWays = [&] {
        GlPuppetRenderer::SetMasksInFrameAllowedForTesting(false);
        const QImage own = drawInto(*ownTarget, puppet, drawing);
        EXPECT_FALSE(ownTarget->drewMasksInFrame());
        GlPuppetRenderer::SetMasksInFrameAllowedForTesting(true);
        const QImage frame = drawInto(*inFrame, puppet, drawing);
        // A driver that cannot read the pixel drawn over (the sanitizers' rasteriser) keeps the
        // masks' own target; the frame must look the same either way.
        EXPECT_EQ(inFrame->drewMasksInFrame(), GlPuppetRenderer::MasksInFrameAvailable());
        EXPECT_EQ(differingPixels(frame, own), 0);
        return frame;
    };

    QImage before = drawBothWays();
    const struct {
        const char* change;
        std::function<void()> apply;
    } cases[] = {
        {"the arms and the brows", [&] { set("ParamArmLA", 10.0f), set("ParamBrowLY", 1.0f); }},
        {"the irises look aside, over the whites' edges", [&] { set("ParamEyeBallX", 1.0f); }},
        {"the left eye closes", [&] { set("ParamEyeLOpen", 0.1f); }},
        {"both eyes shut", [&] { set("ParamEyeLOpen", 0.0f), set("ParamEyeROpen", 0.0f); }},
        {"the eyes open again", [&] { set("ParamEyeLOpen", 1.0f), set("ParamEyeROpen", 1.0f); }},
        {"the model fades", [&] { drawing.alpha = 0.6f; }},
        {"the model moves", [&] { drawing.mvp.translateRelative(0.05f, 0.0f); }},
        {"the target grows", [&] { drawing.size = QSize(kWidth + 30, kHeight + 60); }},
    };
    for (const auto& [change, apply] : cases) {
        SCOPED_TRACE(change);
        apply();
        const QImage frame = drawBothWays();
        EXPECT_GT(differingPixels(frame, before), 0) << "the change shows";
        before = frame;
    }
    inFrame.reset();
    ownTarget.reset();
    context->doneCurrent();
}
