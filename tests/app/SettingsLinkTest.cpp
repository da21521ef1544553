/*
 * Checks that the settings link joins the voice volume, the shortcuts and the updater to the rest
 * of the program, with a local test server at the other end. Each fixture builds its own services,
 * links them to a SettingsHost and takes the hooks away before the members are destroyed. Two
 * cases follow a value up to the server and a newer one back down; the third clicks the button of
 * the settings page and follows the check through the log to the toast.
 */
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "app/links/ProgramUpdates.h"
#include "app/links/SettingsLink.h"
#include "audio/volume/GlobalVolumeService.h"
#include "core/config/UserConfig.h"
#include "download/remote/StowbyResources.h"
#include "float/hotkeys/HotkeyManager.h"
#include "mainwindow/MainWindowManager.h"
#include "net/NyoPbRequest.h"
#include "proto/e_proxy.pb.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/SettingsCommonPage.h"
#include "settings/sync/SettingsSyncService.h"
#include "ui/toast/ToastWidget.h"

#include <QObject>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using lumiaro::GlobalVolumeService;
using nexo::qz::e_proxy::SetUserSettingInfoReq;

class SettingsLink : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        // The updates field is not named here, so it keeps its default and these cases run without
        // an updater.
        lumiaro::linkSettings(app, windows, keys, settings,
                              {.sync = &sync, .globalVolume = &globalVolume});
    }
    // No hook may reach this case's members once they are gone.
    void TearDown() override { settings.setHooks({}); }

    lumiaro::MainWindowManager windows;
    lumiaro::HotkeyManager keys;
    QObject app;
    SettingsSyncService sync;
    GlobalVolumeService globalVolume;
    lumiaro::settings::SettingsHost settings;
};

TEST_F(SettingsLink, TheVoiceVolumeGoesUpToTheServerAndADownloadedOneIsHeardAtOnce)
{
    GlobalVolumeService& volume = globalVolume;
    // Starting from 80 makes the later step to 35 a real change.
    UserConfig::setBotVoiceVolume(80);
    testing_support::LogCapture log;
    volume.setVolume(35);
    // Confirmed, so that the download below is not weighed against a change on its way.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("top=4 sub=1 result=success") == 1; }));
    const auto sent = server.record("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    EXPECT_EQ(sent.setting_info().voice_setting().bot_voice_vol(), 35);

    // The spy starts after the step to 35, so the one signal it must count is the downloaded 60.
    QSignalSpy heard(&volume, &GlobalVolumeService::volumeChanged);
    nexo::qz::e_proxy::GetUserSettingInfoRsp reply;
    reply.mutable_setting_info()->mutable_voice_setting()->set_bot_voice_vol(60);
    // The answer has to be in place before fetchFromServer() asks for it.
    answerNext("GetUserSettingInfo", reply);
    std::optional<bool> fetched;
    sync.resetSession();
    sync.fetchFromServer([&](bool ok) { fetched = ok; });
    // An empty optional means that no answer came yet, which keeps it apart from an answer of
    // false.
    ASSERT_TRUE(test::waitUntil([&] { return fetched.has_value(); }));
    ASSERT_EQ(fetched, true);
    ASSERT_EQ(heard.count(), 1);
    EXPECT_EQ(heard.at(0).at(0).toInt(), 60);
    EXPECT_EQ(volume.volume(), 60);
}

// The other device's F7 is newer than the local F8 that was not confirmed, so the resend has to
// give way: F7 must end up both in the stored settings and in the bound keys.
TEST_F(SettingsLink, AKeyTheServerChangedLaterIsBoundAtOnceWhenTheConnectionIsBack)
{
    using lumiaro::HotkeyId;
    const QKeySequence mine(Qt::Key_F8);
    const QKeySequence theirs(Qt::Key_F7);
    // Chosen on the shortcut page while the server is away: bound, stored, not yet uploaded.
    server.kill();
    ASSERT_TRUE(settings.setHotkeyBinding(HotkeyId::VoiceCall, mine));
    UserConfig::setShortcut(HotkeyId::VoiceCall, mine);
    std::optional<bool> pushed;
    sync.pushHotkey(int(HotkeyId::VoiceCall), mine, [&](bool ok) { pushed = ok; });
    // Waits for the attempt to be over, whatever its result, so that it cannot still be under way
    // when the server comes back.
    ASSERT_TRUE(test::waitUntil([&] { return pushed.has_value(); }));
    server.start();
    // Then another device of the user binds the call to F7.
    nexo::qz::common::UserSettingInfo elsewhere;
    elsewhere.mutable_hotkeys()->set_voice_call("F7");
    elsewhere.mutable_hotkeys()->add_field_ids(int(HotkeyId::VoiceCall));
    NyoPbRequest otherDevice;
    bool answered = false;
    // The failure handler does nothing, so a refused upload leaves answered false and the wait
    // below ends the case.
    otherDevice.setUserSettingInfo(
        elsewhere, {7}, [&](const auto&) { answered = true; }, [&](int, const QString&) {});
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));

    sync.resendUnconfirmed();
    // Waits for any key other than F8 and compares with F7 afterwards, so a wrong key shows up by
    // its name and not as a timeout.
    ASSERT_TRUE(
        test::waitUntil([&] { return UserConfig::getShortcut(HotkeyId::VoiceCall) != mine; }));
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::VoiceCall).toString(), theirs.toString());
    EXPECT_EQ(keys.binding(HotkeyId::VoiceCall).toString(), theirs.toString())
        << "the key shown is the key bound";
    UserConfig::setShortcut(HotkeyId::VoiceCall, QKeySequence(Qt::Key_F10));
}

// The program's own updater behind the settings, its resource hub pointed at this case's server,
// which has no package to offer.
class SettingsUpdateCheck : public WithServer {
protected:
    SettingsUpdateCheck()
    {
        resources.initialize("device", "0.1.8.513");
        lumiaro::linkSettings(app, windows, keys, settings, {.updates = &updates});
    }
    ~SettingsUpdateCheck() override
    {
        // No hook may reach this case's updater once it is gone.
        settings.setHooks({});
    }

    lumiaro::MainWindowManager windows;
    lumiaro::HotkeyManager keys;
    QObject app;
    StowbyResources resources;
    // Takes the resource hub in its constructor and is therefore declared after it; destruction
    // runs the other way round, updater first.
    lumiaro::ProgramUpdates updates{resources};
    lumiaro::settings::SettingsHost settings;
};

TEST_F(SettingsUpdateCheck, TheUpdateButtonAsksTheProgramsUpdaterForAManualCheck)
{
    testing_support::LogCapture log;
    lumiaro::SettingsCommonPage page{settings};
    QPushButton* button = nullptr;
    // The button is found by its visible label, "check for updates", so a new label on the page
    // needs the same change here.
    for (QPushButton* candidate : page.findChildren<QPushButton*>()) {
        if (candidate->text() == QStringLiteral("检查更新"))
            button = candidate;
    }
    ASSERT_NE(button, nullptr);

    button->click();
    // Read without waiting: the click itself has to start the check and log it.
    EXPECT_EQ(log.count("check[manual]: fetching realtime config for 'kelvo-install-payload'"), 1);
    // Only a manual check says that it failed.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("fetch failed or empty path") == 1; }));
    ASSERT_NE(ToastWidget::current(), nullptr);
    // The toast says that the check failed and should be tried again later.
    EXPECT_EQ(ToastWidget::current()->text(), QStringLiteral("检查更新失败，请稍后再试"));
}

}
