#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "app/links/SettingsLink.h"
#include "audio/volume/GlobalVolumeService.h"
#include "core/config/UserConfig.h"
#include "float/hotkeys/HotkeyManager.h"
#include "mainwindow/MainWindowManager.h"
#include "proto/e_proxy.pb.h"
#include "settings/sync/SettingsSyncService.h"

#include <QObject>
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
        lumiaro::linkSettings(app, windows, keys, {.sync = &sync});
    }

    lumiaro::MainWindowManager windows;
    lumiaro::HotkeyManager keys;
    QObject app;
    SettingsSyncService sync;
};

TEST_F(SettingsLink, TheVoiceVolumeGoesUpToTheServerAndADownloadedOneIsHeardAtOnce)
{
    GlobalVolumeService& volume = GlobalVolumeService::instance();
    UserConfig::setBotVoiceVolume(80);
    testing_support::LogCapture log;
    volume.setVolume(35);
    // Confirmed, so that the download below is not weighed against a change on its way.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("top=4 sub=1 result=success") == 1; }));
    const auto sent = server.record("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    EXPECT_EQ(sent.setting_info().voice_setting().bot_voice_vol(), 35);

    QSignalSpy heard(&volume, &GlobalVolumeService::volumeChanged);
    nexo::qz::e_proxy::GetUserSettingInfoRsp reply;
    reply.mutable_setting_info()->mutable_voice_setting()->set_bot_voice_vol(60);
    answerNext("GetUserSettingInfo", reply);
    std::optional<bool> fetched;
    sync.resetSession();
    sync.fetchFromServer([&](bool ok) { fetched = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return fetched.has_value(); }));
    ASSERT_EQ(fetched, true);
    ASSERT_EQ(heard.count(), 1);
    EXPECT_EQ(heard.at(0).at(0).toInt(), 60);
    EXPECT_EQ(volume.volume(), 60);
}

}
