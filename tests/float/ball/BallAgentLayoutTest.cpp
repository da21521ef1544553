/*
 * Checks when a character's layout is applied to the ball at once and when it waits for its
 * content. The layout object asks for the model on show, lays out and moves the window through
 * functions, which the fixture answers from plain fields and counters. The caller asks
 * shouldDefer, then calls either apply or defer; a deferred layout is finished by flush, or
 * dropped by cancel or a newer apply. Once followPet has connected a pet, its signals end the wait
 * instead of a direct flush.
 */
#include "float/ball/BallAgentLayout.h"
#include "core/config/UserConfig.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallModel.h"
#include "pet/views/VyrLive2DPet.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace {

using lumiaro::BallAgentLayout;

const QString kA = QStringLiteral("agent-a");
const QString kB = QStringLiteral("agent-b");

class AgentLayout : public testing::Test {
protected:
    AgentLayout()
    {
        // A user of each case's own, so that what one case stores never meets the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The window is not shown, so no window manager shifts it, and its position stays at the
        // 300, 200 that a later case expects to get back.
        window.setGeometry(300, 200, 400, 400);
    }
    ~AgentLayout() override { UserConfig::setUserId({}); }

    // The layout keeps referring to the objects above it, so it is declared last and destroyed
    // first.
    QWidget window;
    QWidget avatar{&window};
    lumiaro::PopupBallModel model;
    lumiaro::AvatarZoom zoom;
    bool modelShown = false;
    QString loadedModel;
    int laidOut = 0;
    // goTo only writes the position down and leaves the window where it is, so a case sees both
    // whether a move was asked for and where to.
    QList<QPoint> wentTo;
    BallAgentLayout layout{{.model = model, .zoom = zoom, .window = window, .avatar = avatar},
                           {.modelShown = [this] { return modelShown; },
                            .loadedModel = [this] { return loadedModel; },
                            .layOut = [this] { ++laidOut; },
                            .goTo = [this](QPoint stored) { wentTo.append(stored); }},
                           nullptr};
};

TEST_F(AgentLayout, ALayoutThatWaitsIsAppliedOnceForItsCharacterWhenItsContentComes)
{
    // The first apply also makes this character the one laid out, which is what shouldDefer
    // compares against: the same character need not wait, another one must.
    layout.apply(kA);
    EXPECT_EQ(laidOut, 1);
    EXPECT_FALSE(layout.shouldDefer(kA, QString()));
    ASSERT_TRUE(layout.shouldDefer(kB, QString())) << "another character waits for its content";

    layout.defer(kB);
    EXPECT_TRUE(layout.pending());
    EXPECT_EQ(laidOut, 1);
    layout.flush();
    EXPECT_FALSE(layout.pending());
    EXPECT_EQ(laidOut, 2);
    EXPECT_FALSE(layout.shouldDefer(kB, QString())) << "the character that waited is laid out";
    layout.flush();
    EXPECT_EQ(laidOut, 2) << "a wait ends once";
}

TEST_F(AgentLayout, ALayoutAppliedNowDropsTheOneThatWaits)
{
    layout.apply(kA);
    layout.defer(kB);
    // Two applies make two layouts. The flush after them must not add a third, which it would if
    // the waiting layout had survived.
    layout.apply(kA);
    EXPECT_FALSE(layout.pending());
    layout.flush();
    EXPECT_EQ(laidOut, 2);
    EXPECT_TRUE(layout.shouldDefer(kB, QString())) << "the dropped character was never laid out";
}

TEST_F(AgentLayout, WithAModelOnShowALayoutWaitsForAnotherModelOnly)
{
    modelShown = true;
    loadedModel = QStringLiteral("model-1");
    EXPECT_TRUE(layout.shouldDefer(kA, QStringLiteral("model-2")));
    EXPECT_FALSE(layout.shouldDefer(kA, QStringLiteral("model-1")));
    // The loaded model still differs from the one asked for; only its being out of sight changes
    // the answer.
    modelShown = false;
    EXPECT_FALSE(layout.shouldDefer(kA, QStringLiteral("model-2")))
        << "the loaded one is not shown";
}

TEST_F(AgentLayout, TheWindowGoesWhereTheUserLeftTheCharacterAndTheDockedBallNeverMoves)
{
    // This stores the window's present position, 300, 200, for the first character only. The other
    // one therefore has no place to go to, although it is laid out as usual.
    lumiaro::BallWindowPlace(window).storeDragged(kA);
    layout.apply(kB);
    EXPECT_TRUE(wentTo.isEmpty()) << "nothing is stored for this character";
    layout.apply(kA);
    EXPECT_EQ(wentTo, QList<QPoint>{QPoint(300, 200)});

    // Two layouts and one move have happened by now, so unchanged numbers after this apply show
    // that the docked ball skipped both.
    model.setMinimized(true);
    layout.apply(kA);
    EXPECT_EQ(laidOut, 2) << "the docked ball takes the zoom only";
    EXPECT_EQ(wentTo.size(), 1);
    EXPECT_FALSE(layout.shouldDefer(kB, QString())) << "the docked ball never waits";
}

// The pet ends a wait when its model settles on show, or when it falls back to the picture; the
// character's form is shown anew each time, whether a wait ended or not.
TEST_F(AgentLayout, ThePetsSettledModelOrItsFallBackEndsAWaitAndRestylesTheBall)
{
    QLabel still(&avatar);
    lumiaro::BallPetView pet(avatar, still, nullptr);
    int restyled = 0;
    layout.followPet(pet, [&restyled] { ++restyled; });
    const struct {
        const char* what;
        bool modelShown;
        bool fallBack;
        bool ends;
    } cases[] = {
        {"a model that settles unseen", false, false, false},
        {"a model that settles on show", true, false, true},
        {"a fall back to the picture", false, true, true},
    };
    for (const auto& c : cases) {
        // Each row starts with a layout waiting, put there directly without asking shouldDefer, so
        // the only open question is whether the pet's news ends it.
        layout.defer(kB);
        const int before = laidOut;
        modelShown = c.modelShown;
        if (c.fallBack)
            emit pet.fellBackToPicture();
        else
            emit pet.pet().modelSettled(QStringLiteral("model-1"));
        EXPECT_EQ(layout.pending(), !c.ends) << c.what;
        // The bool becomes 0 or 1: a row that ends its wait adds exactly one layout, and the model
        // that settles unseen adds none.
        EXPECT_EQ(laidOut, before + int(c.ends)) << c.what;
        // The first row leaves its wait standing; dropping it here keeps it from carrying over
        // into the next row.
        layout.cancel();
    }
    // One restyle for each of the three rows, including the one whose wait went on.
    EXPECT_EQ(restyled, 3);
}

// A restyle that fails after the pet's news fails only that news's handler, which says so.
TEST_F(AgentLayout, ARestyleThatThrowsAfterThePetsNewsIsLoggedByItsHandler)
{
    QLabel still(&avatar);
    lumiaro::BallPetView pet(avatar, still, nullptr);
    // No layout is waiting in this case, so the restyle is the one thing set up to fail.
    layout.followPet(pet, [] { throw std::runtime_error("restyle gone"); });
    const struct {
        const char* failure;
        std::function<void()> news;
    } cases[] = {
        {"modelSettled: 异常", [&] { emit pet.pet().modelSettled(QStringLiteral("model-1")); }},
        {"renderUnavailable handler exception: restyle gone",
         [&] { emit pet.fellBackToPicture(); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        // Captured anew for each signal, so that one handler's message cannot be counted for the
        // other.
        testing_support::LogCapture log;
        // The emit runs the handler directly, so an exception it let through would surface here.
        EXPECT_NO_THROW(item.news());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

}
