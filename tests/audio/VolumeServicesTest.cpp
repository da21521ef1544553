/*
 * Drives the two volume services through their setters and compares what each call saves,
 * announces and uploads. The fixture signs in a user and attaches a recording uploader, so one
 * setter can be followed into UserConfig, a signal spy and the list of pushed volumes. The
 * call-mode service is driven without that fixture, and the order of its signals is compared too.
 * Saved settings outlive a service object, so they are cleared between cases; the expected default
 * volume of 80 depends on that.
 */
#include "../support/LogCapture.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "support/BetweenTests.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using lumiaro::CallModeVolumeService;
using lumiaro::GlobalVolumeService;

namespace {

// The cases save volumes and switches for their users, and every case begins with none saved.
const test::BetweenTests freshUserSettings{[] {
    QvstStore& store = QvstConfig::instance().userStore();
    for (const QString& key : store.allKeys())
        store.remove(key);
}};

// Keeps every pushed volume in order, so a case can compare the whole upload history and notice an
// extra push as well as a missing one.
class RecordingSync : public lumiaro::VolumeSync {
public:
    bool isLoggedIn() const override { return loggedIn; }
    void pushBotVoiceVolume(int volume) override { pushed << volume; }

    // Independent of the user id in UserConfig: a case can clear this while "user-a" stays set.
    bool loggedIn = true;
    QList<int> pushed;
};

class GlobalVolume : public testing::Test {
protected:
    void SetUp() override
    {
        // Set anew for each case, because some cases leave an empty id and the id is not part of
        // the fixture object.
        UserConfig::setUserId("user-a");
        service.setSync(&sync);
    }
    // Members are destroyed in reverse order, so sync goes before service. Detaching it here keeps
    // the service from holding a dangling pointer meanwhile.
    void TearDown() override { service.setSync(nullptr); }

    GlobalVolumeService service;
    RecordingSync sync;
};

QList<int> ints(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values << arguments.at(0).toInt();
    return values;
}

}

TEST_F(GlobalVolume, SavesTheSpeakerSwitchAndAnnouncesOnlyAChange)
{
    QSignalSpy enabled(&service, &GlobalVolumeService::enabledChanged);
    // With nothing saved the switch is already on, so this call changes nothing and must stay
    // silent.
    service.setSpeakerEnabled(true);
    EXPECT_EQ(enabled.count(), 0);
    service.setSpeakerEnabled(false);
    EXPECT_FALSE(UserConfig::isSpeakerEnabled());
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_FALSE(enabled.at(0).at(0).toBool());
}

TEST_F(GlobalVolume, WithNobodySignedInTheSwitchIsAnnouncedButNotSaved)
{
    UserConfig::setUserId({});
    testing_support::LogCapture log;
    QSignalSpy enabled(&service, &GlobalVolumeService::enabledChanged);
    service.setSpeakerEnabled(false);
    EXPECT_EQ(log.count("setSpeakerEnabled: 用户未登录，无法保存扬声器状态"), 1);
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_FALSE(enabled.at(0).at(0).toBool());
    EXPECT_EQ(service.volume(), 80);
}

TEST_F(GlobalVolume, ClampsTheSavedVolumeAndUploadsOnlyWhatChanged)
{
    QSignalSpy changed(&service, &GlobalVolumeService::volumeChanged);
    // 150 is stored as 100 and -5 as 0. The third call repeats the stored 0, so three calls leave
    // two announcements and two uploads.
    service.setVolume(150);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 100);
    service.setVolume(-5);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 0);
    service.setVolume(0);
    EXPECT_EQ(ints(changed), (QList<int>{100, 0}));
    EXPECT_EQ(sync.pushed, (QList<int>{100, 0}));

    sync.loggedIn = false;
    service.setVolume(40);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 40);
    EXPECT_EQ(sync.pushed, (QList<int>{100, 0})) << "a remembered user is not yet logged in";
}

TEST_F(GlobalVolume, AnOverrideLastsUntilCommittedOrReleased)
{
    QObject popup;
    QSignalSpy changed(&service, &GlobalVolumeService::volumeChanged);
    // The override is announced at once. Committing 30 then saves it, but the audible volume was
    // already 30, so no second signal follows.
    service.setVolumeOverride(&popup, 30);
    EXPECT_EQ(service.volume(), 30);
    service.setVolume(30);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 30);
    EXPECT_EQ(ints(changed), QList<int>{30}) << "committing the previewed value changes nothing";

    service.setVolumeOverride(&popup, 60);
    QObject stranger;
    // An override is released by its owner: another object's release leaves 60 in force. After the
    // owner's release the volume falls back to the committed 30, not to the default 80.
    service.releaseVolumeOverride(&stranger);
    EXPECT_EQ(service.volume(), 60);
    service.releaseVolumeOverride(&popup);
    EXPECT_EQ(service.volume(), 30);
    EXPECT_EQ(ints(changed), (QList<int>{30, 60, 30}));
}

TEST_F(GlobalVolume, AnOverrideEndsWithItsOwnerAndIsNotSeenByAnotherUser)
{
    auto popup = std::make_unique<QObject>();
    service.setVolumeOverride(popup.get(), 10);
    // The override stays with the user it was made for: user-b hears the default, and returning to
    // user-a finds 10 again.
    UserConfig::setUserId("user-b");
    EXPECT_EQ(service.volume(), 80);
    UserConfig::setUserId("user-a");
    EXPECT_EQ(service.volume(), 10);

    // Created after the user switches, so it counts just what the owner's destruction causes: the
    // volume goes from 10 to 80 without a signal.
    QSignalSpy changed(&service, &GlobalVolumeService::volumeChanged);
    popup.reset();
    EXPECT_EQ(service.volume(), 80);
    EXPECT_EQ(changed.count(), 0);
}

TEST(CallModeVolume, EveryCallBeginsSwitchedOnAtEighty)
{
    CallModeVolumeService service;
    QList<QString> order;
    // Declared after order and therefore destroyed first, which cuts the connections before the
    // list they write to is gone.
    QObject context;
    QObject::connect(&service, &CallModeVolumeService::enabledChanged, &context,
                     [&](bool on) { order << QStringLiteral("enabled %1").arg(on); });
    QObject::connect(&service, &CallModeVolumeService::volumeChanged, &context,
                     [&](int volume) { order << QStringLiteral("volume %1").arg(volume); });
    QObject::connect(&service, &CallModeVolumeService::callModeChanged, &context,
                     [&](bool inCall) { order << QStringLiteral("call %1").arg(inCall); });

    service.setEnabled(false);
    service.setVolume(45);
    service.setVolume(45);
    // Entering a call restores the switch and the volume, announcing both before the call itself.
    // The repeated 45 above adds no entry.
    service.setInCall(true);
    EXPECT_EQ(order,
              (QList<QString>{"enabled 0", "volume 45", "enabled 1", "volume 80", "call 1"}));

    order.clear();
    service.setVolume(120);
    service.setInCall(true);
    service.setInCall(false);
    EXPECT_EQ(service.volume(), 100) << "leaving a call keeps its values";
    // Back at 80 with the switch on, the next call finds nothing to restore, so it announces the
    // call alone.
    service.setVolume(80);
    service.setInCall(true);
    EXPECT_EQ(order, (QList<QString>{"volume 100", "call 0", "volume 80", "call 1"}));
}
