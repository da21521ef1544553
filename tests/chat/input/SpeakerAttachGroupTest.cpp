/*
 * Drives the one speaker button through its two switches: the switch saved in UserConfig outside a
 * call, and the call's own switch during one. A case clicks the real button, or calls setInCall()
 * on the volume service the group was built with, then compares shownState() with the switch in
 * effect. The last case covers the layout and the early return of a repeated setScale().
 */
#include "chat/input/SpeakerAttachGroup.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "core/config/UserConfig.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using lumiaro::CallModeVolumeService;
using lumiaro::GlobalVolumeService;
using lumiaro::SpeakerAttachGroup;

namespace {

/// A signed-in user whose speaker switch is saved.
class SpeakerSwitch : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("u1001"));
        UserConfig::setSpeakerEnabled(true);
        group.setScale(1.0);
    }
    void TearDown() override { UserConfig::setUserId({}); }

    void click() { QTest::mouseClick(group.speakerButton(), Qt::LeftButton); }

    // Declared before the group, which is built from both services, so that they exist first and
    // outlive it.
    CallModeVolumeService callVolume;
    GlobalVolumeService globalVolume;
    SpeakerAttachGroup group{callVolume, globalVolume};
};

TEST_F(SpeakerSwitch, OutsideACallTheClickFlipsTheSavedSwitch)
{
    ASSERT_EQ(group.shownState(), 1);
    click();
    EXPECT_FALSE(UserConfig::isSpeakerEnabled());
    EXPECT_EQ(group.shownState(), 0);
    click();
    EXPECT_TRUE(UserConfig::isSpeakerEnabled());
    EXPECT_EQ(group.shownState(), 1);
}

TEST_F(SpeakerSwitch, DuringACallOnlyTheCallsSwitchMoves)
{
    // Turning the saved switch off first lets the last check tell it from the call's switch.
    click();
    ASSERT_FALSE(UserConfig::isSpeakerEnabled());
    auto& call = callVolume;
    call.setInCall(true);
    EXPECT_EQ(group.shownState(), call.isEnabled() ? 1 : 0) << "the call's switch is in effect";

    const bool before = call.isEnabled();
    click();
    EXPECT_EQ(call.isEnabled(), !before);
    EXPECT_FALSE(UserConfig::isSpeakerEnabled()) << "the saved switch is left alone";

    call.setInCall(false);
    EXPECT_EQ(group.shownState(), 0) << "after the call the saved switch shows again";
}

TEST_F(SpeakerSwitch, TheSameScaleTwiceChangesNothingUnlessTheStateDid)
{
    group.setScale(1.5);
    EXPECT_EQ(group.size(), QSize(156, 60));
    EXPECT_EQ(group.speakerButton()->size(), QSize(60, 60));
    EXPECT_EQ(group.attachButton()->pos(), QPoint(96, 0));
    // Both divider checks share one design rectangle: x is 52 × 1.5 = 78 here and 52 × 0.5 = 26
    // below.
    EXPECT_EQ(group.dividerRect(), QRect(78, 15, 2, 30));

    const QString onStyle = group.speakerButton()->styleSheet();
    // An emptied style sheet is the probe: it stays empty when setScale() skips its work and is
    // filled when it restyles.
    group.speakerButton()->setStyleSheet({});
    group.setScale(1.5);
    EXPECT_TRUE(group.speakerButton()->styleSheet().isEmpty()) << "nothing to do";
    UserConfig::setSpeakerEnabled(false);
    group.setScale(1.5);
    EXPECT_FALSE(group.speakerButton()->styleSheet().isEmpty());
    EXPECT_NE(group.speakerButton()->styleSheet(), onStyle);

    group.setScale(0.5);
    EXPECT_EQ(group.dividerRect(), QRect(26, 5, 1, 10));
}

}
