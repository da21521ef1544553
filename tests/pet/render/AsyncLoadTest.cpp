/*
 * Drives Live2DWidget::addInitModelAsync through its outcomes: success, replacement by a newer
 * request, refusal, a failed preparation and destruction of the widget. The callbacks count their
 * answers, while waitFor gives the load time to finish. What was loaded is then read from
 * LAppLive2DManager, which is shared by the whole process and not owned by the widget. Where no
 * answer is due, the cases rely on log lines or on a fixed pause. The last case follows the
 * widget's timer and frame through resizing, hiding and showing.
 */
#include "RenderFixture.h"

#include "../model/QtLogCapture.h"

#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppModel.h"
#include "pet/render/LAppTextureManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

using lumiaro::LAppLive2DManager;
using lumiaro::Live2DWidget;
using pet_test::characterModel;
using pet_test::QtLogCapture;
using pet_test::waitFor;

namespace {

/// A second copy of the character under another path.
struct OtherCharacter {
    QTemporaryDir dir;
    OtherCharacter()
    {
        // The target folder exists already, so the contents land directly in it and
        // pet.model3.json is found at its top.
        std::filesystem::copy(PET_CHARACTER_DIR, dir.path().toStdString(),
                              std::filesystem::copy_options::recursive);
    }
    QString model() const { return dir.filePath("pet.model3.json"); }
};

std::unique_ptr<Live2DWidget> petWidget(bool show)
{
    auto widget = std::make_unique<Live2DWidget>();
    widget->setWindowFlags(Qt::FramelessWindowHint);
    widget->resize(270, 540);
    if (show)
        widget->show();
    return widget;
}

}

TEST(Live2DWidgetLoad, OnlyTheLatestOfTwoQuickRequestsAnswers)
{
    // Declared before the widget and so destroyed after it: the files outlast the widget that
    // loads them.
    const OtherCharacter other;
    auto widget = petWidget(true);
    std::vector<std::pair<int, bool>> answers;
    widget->addInitModelAsync(characterModel(), [&](bool ok) { answers.push_back({1, ok}); });
    widget->addInitModelAsync(other.model(), [&](bool ok) { answers.push_back({2, ok}); });
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    // A condition that stays false turns waitFor into a pause of 300 ms.
    pet_test::waitFor([] { return false; }, 300); // a late first answer would come meanwhile
    // Stops the case here on a wrong count, before the element is looked at.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(2, true));
    EXPECT_EQ(LAppLive2DManager::ModelPaths(), QStringList{other.model()});
    EXPECT_TRUE(LAppLive2DManager::GetInstance()->HasLoadedModel());
}

TEST(Live2DWidgetLoad, RefusesAMissingFileAtOnce)
{
    auto widget = petWidget(true);
    int answers = 0;
    // Starts as the opposite of the expected answer, so that only the callback can make it false.
    bool result = true;
    widget->addInitModelAsync(QStringLiteral("/nowhere/pet.model3.json"), [&](bool ok) {
        ++answers;
        result = ok;
    });
    // Checked without waitFor: a refusal that came through the event loop later would leave the
    // count at 0.
    EXPECT_EQ(answers, 1) << "answered before the call returned";
    EXPECT_FALSE(result);
}

TEST(Live2DWidgetLoad, ACommitValidatorThatSaysNoKeepsTheModelOnShowAndAnswersNothing)
{
    const OtherCharacter other;
    auto widget = petWidget(true);
    bool first = false;
    widget->addInitModelAsync(characterModel(), [&](bool ok) { first = ok; });
    ASSERT_TRUE(waitFor([&] { return first; }));
    // Kept to compare by address, which shows that the same model object stays and not merely an
    // equal one.
    lumiaro::LAppModel* shown = LAppLive2DManager::GetInstance()->GetModel(0);

    QtLogCapture log;
    // Installed only after the first model is in, since it would turn that one down as well.
    widget->setCommitValidator([] { return false; });
    int answers = 0;
    widget->addInitModelAsync(other.model(), [&](bool) { ++answers; });
    // A rejected load calls no callback, so the log line is the only sign that it has ended.
    ASSERT_TRUE(waitFor([&] { return log.count("commit validator rejected") > 0; }));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(LAppLive2DManager::GetInstance()->GetModel(0), shown);
    EXPECT_EQ(LAppLive2DManager::ModelPaths(), QStringList{characterModel()});
}

TEST(Live2DWidgetLoad, AModelLoadedBeforeTheFirstShowIsAdoptedWithoutReadingItAgain)
{
    auto widget = petWidget(false);
    int answers = 0;
    bool result = false;
    widget->addInitModelAsync(characterModel(), [&](bool ok) {
        ++answers;
        result = ok;
    });
    ASSERT_TRUE(waitFor([&] { return answers > 0; }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(widget->frame().isNull()) << "nothing on screen yet";

    // Started after the load has been answered, so its lines cover only the show; a second reading
    // of the assets would appear among them.
    QtLogCapture log;
    widget->show();
    ASSERT_TRUE(waitFor([&] { return !widget->frame().isNull(); }));
    EXPECT_EQ(log.count("reuse prebuilt model"), 1);
    EXPECT_EQ(log.count("[Live2D] LoadAssets:"), 0);
    EXPECT_TRUE(widget->isTimerRunning());
}

TEST(Live2DWidgetLoad, APreparationThatThrowsAnswersFalseAndLeavesNothingHalfBuilt)
{
    // The path list outlives a widget; paths left by an earlier case would spoil the check that it
    // is empty.
    LAppLive2DManager::ForgetModelPaths();
    auto widget = petWidget(true);
    QtLogCapture log;
    Live2DWidget::SetPrepareStepForTesting([] { throw std::runtime_error("disk gone"); });
    int answers = 0;
    bool result = true;
    widget->addInitModelAsync(characterModel(), [&](bool ok) {
        ++answers;
        result = ok;
    });
    const bool answered = waitFor([&] { return answers > 0; });
    // The step is static and would make later loads throw too. It is removed before the first
    // ASSERT, which leaves the test at once when it fails.
    Live2DWidget::SetPrepareStepForTesting({});
    ASSERT_TRUE(answered);
    EXPECT_FALSE(result);
    EXPECT_EQ(log.count("addInitModelAsync: prepare exception: disk gone"), 1);
    EXPECT_EQ(log.count("addInitModelAsync: prepare failed:"), 1);
    EXPECT_TRUE(LAppLive2DManager::ModelPaths().isEmpty());
    EXPECT_FALSE(LAppLive2DManager::GetInstance()->HasLoadedModel());
    lumiaro::LAppTextureManager* textures =
        lumiaro::LAppDelegate::GetInstance()->GetTextureManager();
    ASSERT_NE(textures, nullptr);
    // The flag is read under the manager's own mutex, as preparation may touch it from another
    // thread.
    const std::lock_guard lock(textures->mutex);
    EXPECT_FALSE(textures->prepareInProgress) << "later preparations may evict again";
}

TEST(Live2DWidgetLoad, AWidgetDestroyedDuringThePreparationAnswersNothing)
{
    auto widget = petWidget(true);
    int answers = 0;
    widget->addInitModelAsync(characterModel(), [&](bool) { ++answers; });
    // Destroyed straight after the request, before the test has waited for anything; the pause
    // below gives a stray answer time to show up.
    widget.reset();
    pet_test::waitFor([] { return false; }, 500);
    EXPECT_EQ(answers, 0);
}

TEST(Live2DWidget, StopsItsTimerWhileHiddenOrEmptyAndDrawsAgainOnResize)
{
    auto widget = petWidget(true);
    bool loaded = false;
    widget->addInitModelAsync(characterModel(), [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_TRUE(widget->isTimerRunning());
    // 16 ms between ticks is about 62 frames a second.
    EXPECT_EQ(widget->frameInterval(), 16);

    // A height of 0 leaves nothing to draw into, so the timer rests although the widget is still
    // shown.
    widget->resize(270, 0);
    EXPECT_FALSE(widget->isTimerRunning());
    widget->resize(300, 600);
    EXPECT_TRUE(widget->isTimerRunning());
    // No wait stands between the resize and this check, so a frame left for the next tick would
    // still have the old size.
    EXPECT_EQ(widget->frame().size(), QSize(300, 600)) << "a resize draws at once";

    widget->hide();
    EXPECT_FALSE(widget->isTimerRunning());
    // Hiding drops the frame, so the one found after the next show must be newly drawn.
    EXPECT_TRUE(widget->frame().isNull());
    widget->show();
    EXPECT_TRUE(widget->isTimerRunning());
    EXPECT_FALSE(widget->frame().isNull()) << "the first frame after a show is read back at once";

    // Stops the ticks of a widget that is visible and has a model, apart from the hidden and empty
    // cases above.
    widget->setRenderingActive(false);
    EXPECT_FALSE(widget->isTimerRunning());
}
