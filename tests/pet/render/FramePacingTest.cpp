#include "RenderFixture.h"

#include "pet/model/LAppPlatform.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/views/FramePacing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using lumiaro::FramePacing;
using lumiaro::LAppLive2DManager;
using lumiaro::Live2DWidget;
using pet_test::waitFor;

TEST(FramePacing, TellsARasteriserOnTheCpuFromAGraphicsCard)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 19.1.7, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"AMD Radeon RX 7800 XT (radeonsi, navi32, LLVM 19.1.7, DRM 3.57)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 4070/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases)
        EXPECT_EQ(FramePacing::isSoftwareRasteriser(renderer), software) << renderer;
}

// On the slow tick a blink of the idle motions (the lids close in 0.08 s, stay shut 0.08 s, open in
// 0.14 s) is drawn twice whatever its phase: once at most a quarter open, once at least three
// quarters open. A mouth's smaller steps are each drawn, and a face of another shape always is.
TEST(FramePacing, ABlinkAtTheSlowTickShowsInTwoFramesWhateverItsPhase)
{
    const auto lids = [](double t) {
        if (t < 0 || t >= 0.30)
            return 1.0;
        if (t < 0.08)
            return 1 - t / 0.08;
        return t < 0.16 ? 0.0 : (t - 0.16) / 0.14;
    };
    const auto differ = [](float now, float then) {
        const float a[] = {now, now, 0.0f};
        const float b[] = {then, then, 0.0f};
        return LAppLive2DManager::FaceValuesDiffer(a, b, 2, FramePacing::kEyeStep,
                                                   FramePacing::kMouthStep);
    };
    const double tick = FramePacing::kSoftwareIdleMotionIntervalMs / 1000.0;
    for (int phaseMs = 0; phaseMs < FramePacing::kSoftwareIdleMotionIntervalMs; ++phaseMs) {
        SCOPED_TRACE(phaseMs);
        float shown = 1;
        int frames = 0;
        float leastOpen = 1;
        for (int k = -2; k < 8; ++k) {
            const auto now = float(lids(k * tick + phaseMs / 1000.0));
            if (differ(now, shown)) {
                shown = now;
                ++frames;
                leastOpen = std::min(leastOpen, now);
            }
        }
        EXPECT_EQ(frames, 2);
        EXPECT_LE(leastOpen, 0.25f);
        EXPECT_GE(shown, 0.75f);
    }

    const float eyesHalfShut[] = {0.5f, 0.5f, 0.0f};
    const float mouthAQuarterOpen[] = {1.0f, 1.0f, 0.25f};
    const float open[] = {1.0f, 1.0f, 0.0f};
    const float fewer[] = {1.0f, 1.0f};
    EXPECT_FALSE(LAppLive2DManager::FaceValuesDiffer(eyesHalfShut, open, 2, FramePacing::kEyeStep,
                                                     FramePacing::kMouthStep));
    EXPECT_TRUE(LAppLive2DManager::FaceValuesDiffer(
        mouthAQuarterOpen, open, 2, FramePacing::kEyeStep, FramePacing::kMouthStep));
    EXPECT_TRUE(LAppLive2DManager::FaceValuesDiffer(fewer, open, 2, FramePacing::kEyeStep,
                                                    FramePacing::kMouthStep));
}

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 540;
constexpr int kIdleAfterMs = 2100;
// Past the pacing of the tick before, which counts from the idle tick of 22 ms.
constexpr int kTickGapMs = 25;
const QRect kFace(60, 120, 150, 80);

double g_fakeSeconds = 1000.0;
double fakeClock()
{
    return g_fakeSeconds;
}

/// A pet shown on a GL renderer of the given name, on a clock of the test's, with the cursor at
/// its centre so that the face does not turn.
struct PacedPet {
    std::unique_ptr<Live2DWidget> widget;
    bool applied = false;

    explicit PacedPet(const char* renderer)
    {
        LAppLive2DManager::ReleaseInstance();
        LAppLive2DManager::ForgetModelPaths();
        lumiaro::LAppPlatform::SetClockForTesting(&fakeClock);
        Live2DWidget::SetRendererNameForTesting(renderer);
        widget = std::make_unique<Live2DWidget>();
        widget->setWindowFlags(Qt::FramelessWindowHint);
        widget->resize(kWidth, kHeight);
        widget->move(200, 100);
        widget->show();
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
    }
    ~PacedPet()
    {
        widget.reset();
        Live2DWidget::SetRendererNameForTesting(std::nullopt);
        lumiaro::LAppPlatform::SetClockForTesting(nullptr);
    }

    bool load()
    {
        int answers = 0;
        widget->addInitModelAsync(pet_test::characterModel(), [&](bool ok) {
            ++answers;
            applied = ok;
        });
        return waitFor([&] { return answers > 0; }) && applied;
    }

    /// A tick of the widget's timer, the models' clock moved on by its interval as the timer's
    /// would; whether it brought a new frame on show.
    bool tick()
    {
        const qint64 shown = widget->frame().cacheKey();
        waitFor([] { return false; }, kTickGapMs);
        g_fakeSeconds += widget->frameInterval() / 1000.0;
        widget->onUpdateTimer();
        return widget->frame().cacheKey() != shown;
    }
};

int eyeWhite(const QImage& frame)
{
    return pet_test::countNear(frame, qRgb(255, 255, 255), 12, kFace);
}

}

// While nothing but the idle motion plays, a software rasteriser ticks eight times a second and
// draws the sway about once a second and each blink as it comes; a graphics card keeps 45 ticks
// and up to ten frames a second. Either goes back to full pacing at a press.
TEST(Live2DWidget, TheIdleMotionAloneIsPacedByWhereItIsRasterised)
{
    constexpr double kWatchedSeconds = 11.0; // both idle motions, each blinking twice or more
    const struct {
        const char* renderer;
        int idleMotionIntervalMs;
        double fewestPerSecond;
        double mostPerSecond;
    } cases[] = {
        {"llvmpipe (LLVM 19.1.7, 256 bits)", FramePacing::kSoftwareIdleMotionIntervalMs, 0.5, 4},
        {"NVIDIA GeForce RTX 4070/PCIe/SSE2", FramePacing::kIdleIntervalMs, 4, 10.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        PacedPet pet(c.renderer);
        ASSERT_TRUE(pet.load());
        pet.widget->setRenderingActive(false); // every tick below is ours, on our clock
        EXPECT_EQ(pet.widget->isSoftwareRasteriser(),
                  c.idleMotionIntervalMs == FramePacing::kSoftwareIdleMotionIntervalMs);
        waitFor([] { return false; }, kIdleAfterMs);
        // Idle: the face stands, and a second later the hair does.
        for (int i = 0; i < 200 && !LAppLive2DManager::GetInstance()->OnlyIdleMotionPlays(); ++i)
            pet.tick();
        pet.tick();
        ASSERT_TRUE(LAppLive2DManager::GetInstance()->OnlyIdleMotionPlays());
        ASSERT_EQ(pet.widget->frameInterval(), c.idleMotionIntervalMs);

        const double start = g_fakeSeconds;
        int shown = 0;
        int openest = 0;
        int closest = 1 << 30;
        bool keptPace = true;
        while (g_fakeSeconds - start < kWatchedSeconds) {
            if (pet.tick()) {
                ++shown;
                const int white = eyeWhite(pet.widget->frame());
                openest = std::max(openest, white);
                closest = std::min(closest, white);
            }
            keptPace = keptPace && pet.widget->frameInterval() == c.idleMotionIntervalMs;
        }
        EXPECT_TRUE(keptPace);
        EXPECT_GE(shown, c.fewestPerSecond * kWatchedSeconds);
        EXPECT_LE(shown, c.mostPerSecond * kWatchedSeconds);
        EXPECT_GT(openest, 60);
        EXPECT_LT(closest, openest / 3) << "a blink was shown";

        QTest::mousePress(pet.widget.get(), Qt::LeftButton, {}, QPoint(135, 270));
        EXPECT_EQ(pet.widget->frameInterval(), FramePacing::kActiveIntervalMs);
        QTest::mouseRelease(pet.widget.get(), Qt::LeftButton, {}, QPoint(135, 270));
    }
}

// The slow tick of a software rasteriser ends as soon as a tick sees the face turn towards the
// cursor: the turn is drawn at every idle tick, as on a graphics card.
TEST(Live2DWidget, AFaceTurningTowardsTheCursorEndsTheSlowTickOfTheIdleMotion)
{
    PacedPet pet("llvmpipe (LLVM 19.1.7, 256 bits)");
    ASSERT_TRUE(pet.load());
    pet.widget->setRenderingActive(false);
    waitFor([] { return false; }, kIdleAfterMs);
    for (int i = 0;
         i < 200 && pet.widget->frameInterval() != FramePacing::kSoftwareIdleMotionIntervalMs; ++i)
        pet.tick();
    ASSERT_EQ(pet.widget->frameInterval(), FramePacing::kSoftwareIdleMotionIntervalMs);

    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    QCursor::setPos(screen.right(), pet.widget->mapToGlobal(pet.widget->rect().center()).y());
    pet.tick();
    EXPECT_EQ(pet.widget->frameInterval(), FramePacing::kIdleIntervalMs);
    int drawn = 0;
    constexpr int kTurnTicks = 10;
    for (int i = 0; i < kTurnTicks; ++i)
        drawn += pet.tick();
    EXPECT_GE(drawn, kTurnTicks - 2) << drawn << " of " << kTurnTicks;
    EXPECT_EQ(pet.widget->frameInterval(), FramePacing::kIdleIntervalMs);
}
