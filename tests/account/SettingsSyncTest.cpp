/*
 * Checks how settings travel between UserConfig and the server, in both directions. Downloads are
 * fetched, answered through the fake request queue and then read back from UserConfig; uploads are
 * taken from the queue and their message is inspected. The service remembers that a session has
 * had its download, so a test that needs another one calls resetSession() first. The stored values
 * and the service are shared by all tests in a process.
 */
#include "FakeServer.h"
#include "support/LogCapture.h"

#include "core/config/UserConfig.h"
#include "proto/e_proxy.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/sync/SyncedSettings.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::HotkeyId;
using nexo::qz::common::UserSettingInfo;
using nexo::qz::e_proxy::SetUserSettingInfoReq;
using namespace std::chrono_literals;

// Setting the member marks it as present even when info is empty, so an empty group of settings
// still differs from an empty reply.
std::string settingsReply(const UserSettingInfo& info)
{
    nexo::qz::e_proxy::GetUserSettingInfoRsp response;
    *response.mutable_setting_info() = info;
    return response.SerializeAsString();
}

class SettingsSync : public testing::Test {
protected:
    // The session and UserConfig hold the user separately and have to name the same one.
    void SetUp() override
    {
        fake_server::signIn("40001");
        UserConfig::setUserId("40001");
    }

    /// Fetches and answers with `info`; answers the outcome.
    std::optional<bool> download(const UserSettingInfo& info)
    {
        // Stays empty if the callback does not run, which a comparison with true or false then
        // shows as a failure. The answer comes on the same stack, long before the 10 seconds are
        // over.
        std::optional<bool> outcome;
        service.fetchFromServer([&](bool ok) { outcome = ok; }, 10s);
        auto call = fake_server::take("GetUserSettingInfo");
        fake_server::answer(call, settingsReply(info));
        return outcome;
    }

    // Confirms the oldest upload with an empty reply, which counts as success, and returns what
    // was sent.
    SetUserSettingInfoReq takePush()
    {
        auto call = fake_server::take("SetUserSettingInfo");
        const auto request = fake_server::requestOf<SetUserSettingInfoReq>(call);
        fake_server::answer(call, {});
        return request;
    }

    SettingsSyncService& service = SettingsSyncService::instance();
};

}

// The second fetch succeeds at once without a request. Only a reset makes the service ask the
// server again.
TEST_F(SettingsSync, DownloadsOncePerSession)
{
    EXPECT_EQ(download(UserSettingInfo()), true);
    std::optional<bool> again;
    service.fetchFromServer([&](bool ok) { again = ok; });
    EXPECT_EQ(again, true);
    EXPECT_EQ(fake_server::pendingCount("GetUserSettingInfo"), 0);

    service.resetSession();
    service.fetchFromServer();
    EXPECT_EQ(fake_server::pendingCount("GetUserSettingInfo"), 1);
}

// The callback gets false when the time is up. The answer that arrives afterwards is logged and
// dropped, so it neither changes a setting nor runs the callback a second time.
TEST_F(SettingsSync, GivesUpAtTheTimeoutAndDropsTheLateAnswer)
{
    int calls = 0;
    std::optional<bool> outcome;
    service.fetchFromServer(
        [&](bool ok) {
            ++calls;
            outcome = ok;
        },
        50ms);
    auto call = fake_server::take("GetUserSettingInfo");
    // Waiting here runs the event loop, without which the service's timer could not fire.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
    EXPECT_EQ(outcome, false);

    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    testing_support::LogCapture log;
    fake_server::answer(call, settingsReply(info));
    EXPECT_EQ(log.count("result=ignored reason=late_reply"), 1);
    EXPECT_FALSE(UserConfig::isAutoPlayTts());
    EXPECT_EQ(calls, 1);
}

// After a reset the callback does not run at all, not even with false. Had the late answer been
// applied, it would have landed in the settings of the user who came next.
TEST_F(SettingsSync, DropsTheDownloadOfAUserWhoHasLeft)
{
    bool called = false;
    service.fetchFromServer([&](bool) { called = true; }, 10s);
    auto call = fake_server::take("GetUserSettingInfo");
    service.resetSession();
    UserConfig::setUserId("40002");

    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    fake_server::answer(call, settingsReply(info));
    EXPECT_FALSE(called);
    EXPECT_FALSE(UserConfig::isAutoPlayTts());
}

// The first two replies have a readable body that would switch speech on, so the result codes
// alone must stop them. The empty body parses as a message but has no settings in it, and the last
// one does not parse.
TEST_F(SettingsSync, CountsAFailedMethodOrGatewayAsAFailedDownload)
{
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    const struct {
        int funRet;
        int ret;
        std::string body;
    } cases[] = {
        {-1, 0, settingsReply(info)},
        {0, -9, settingsReply(info)},
        {0, 0, ""},
        {0, 0, "\xff\xff"},
    };
    for (const auto& [funRet, ret, body] : cases) {
        // Makes sure that each case sends a request of its own, whatever the case before it left
        // behind.
        service.resetSession();
        std::optional<bool> outcome;
        service.fetchFromServer([&](bool ok) { outcome = ok; }, 10s);
        auto call = fake_server::take("GetUserSettingInfo");
        fake_server::answer(call, body, funRet, ret);
        EXPECT_EQ(outcome, false);
        EXPECT_FALSE(UserConfig::isAutoPlayTts());
    }
    service.resetSession();
    std::optional<bool> outcome;
    service.fetchFromServer([&](bool ok) { outcome = ok; }, 10s);
    auto call = fake_server::take("GetUserSettingInfo");
    fake_server::fail(call, 99, "offline");
    EXPECT_EQ(outcome, false);
}

// A group that is present is written with all its fields, so an unset hotkey removes the local
// binding. A group that is absent leaves the local values alone. The volume of 150 is cut to 100.
TEST_F(SettingsSync, WritesEveryPresentGroupAsAWhole)
{
    // These local values differ from what a wrong write would leave, so it would show in the
    // checks below.
    UserConfig::setAutoGameModeEnabled(false);
    UserConfig::setMicKeys("7", {lumiaro::GameMicKey{QKeySequence("V"), {}}});
    UserConfig::setShortcut(HotkeyId::EndPlay, QKeySequence("F5"));
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    info.mutable_floating_setting()->set_floating_mode(true);
    info.mutable_voice_setting()->set_bot_voice_vol(150);
    info.mutable_hotkeys()->set_enable_mic_talk("<none>");
    info.mutable_hotkeys()->set_end_kelvo("Ctrl+F9");
    // voice_call is left unset: present group, empty text.

    QSignalSpy volume(&service, &SettingsSyncService::botVoiceVolumeDownloaded);
    testing_support::LogCapture log;
    EXPECT_EQ(download(info), true);
    EXPECT_TRUE(UserConfig::isAutoPlayTts());
    EXPECT_TRUE(UserConfig::isFloatWindowVisible());
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 100);
    EXPECT_EQ(volume.count(), 1);
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::EndPlay), QKeySequence("Ctrl+F9"));
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::PressVoice).isEmpty());
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::VoiceCall).isEmpty());
    // Without `active_companion` its settings stay.
    EXPECT_FALSE(UserConfig::isAutoGameModeEnabled());
    EXPECT_EQ(UserConfig::getMicKeys("7").size(), 1);
    EXPECT_EQ(log.count("result=skipped reason=top_absent"), 2);

    service.resetSession();
    EXPECT_EQ(download(info), true);
    // The second download brings the volume that is already stored, so no further signal is sent.
    EXPECT_EQ(volume.count(), 1);
}

// An unreadable key leaves the action without a shortcut, but the download as a whole succeeds.
// The other two keys are valid, so the single fallback line belongs to the bad one.
TEST_F(SettingsSync, UnbindsAKeyThatDoesNotParse)
{
    UserSettingInfo info;
    info.mutable_hotkeys()->set_voice_call("NoSuchKey+++");
    info.mutable_hotkeys()->set_end_kelvo("F8");
    info.mutable_hotkeys()->set_enable_mic_talk("F7");
    testing_support::LogCapture log;
    EXPECT_EQ(download(info), true);
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::VoiceCall).isEmpty());
    EXPECT_EQ(log.count("result=fallback reason=invalid_key_sequence"), 1);
}

// The server numbers the games while UserConfig names them by text: key 12 is stored under "12".
TEST_F(SettingsSync, StoresTheServersOpenMicKeysByGame)
{
    UserSettingInfo info;
    info.mutable_active_companion()->set_auto_active_launch_game(false);
    (*info.mutable_active_companion()->mutable_game_mic_shortcut_key())[12] = "Ctrl+V";
    EXPECT_EQ(download(info), true);
    EXPECT_FALSE(UserConfig::isAutoGameModeEnabled());
    ASSERT_EQ(UserConfig::getMicKeys("12").size(), 1);
    EXPECT_EQ(UserConfig::getMicKeys("12").front().sequence, QKeySequence("Ctrl+V"));
}

TEST_F(SettingsSync, UploadsOneFieldWithBothLevelsOfFieldIds)
{
    service.pushHotkey(int(HotkeyId::PressVoice), QKeySequence());
    SetUserSettingInfoReq request = takePush();
    EXPECT_EQ(request.setting_info().hotkeys().enable_mic_talk(), "<none>");
    EXPECT_EQ(std::vector<int>(request.setting_info().hotkeys().field_ids().begin(),
                               request.setting_info().hotkeys().field_ids().end()),
              std::vector<int>{2});
    EXPECT_EQ(std::vector<int>(request.field_ids().begin(), request.field_ids().end()),
              std::vector<int>{7});

    service.pushBotVoiceVolume(35);
    request = takePush();
    EXPECT_EQ(request.setting_info().voice_setting().bot_voice_vol(), 35);
    EXPECT_EQ(request.field_ids(0), 4);
    // Each upload starts from an empty message, so the hotkey sent before is not repeated.
    EXPECT_FALSE(request.setting_info().has_hotkeys());
}

// This hotkey has no counterpart on the server, so the push fails at once. The next upload gets
// number 1, which shows that the refused one used none up; this holds as long as nothing was
// uploaded earlier in the process.
TEST_F(SettingsSync, RefusesAnUnknownHotkeyWithoutARequestId)
{
    std::optional<bool> outcome;
    testing_support::LogCapture log;
    service.pushHotkey(int(HotkeyId::ToggleVoiceChange), QKeySequence("F1"),
                       [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(fake_server::pendingCount("SetUserSettingInfo"), 0);
    service.pushAutoPlayTts(true);
    EXPECT_EQ(log.count("push: request_id=1 top=1 sub=1 result=started"), 1);
}

// An upload counts as done when both results are 0; either one alone makes it fail.
TEST_F(SettingsSync, ReportsWhatTheServerSaidOfAnUpload)
{
    const struct {
        int funRet;
        int ret;
        bool ok;
    } cases[] = {
        {0, 0, true},
        {-5, 0, false},
        {0, -5, false},
    };
    for (const auto& [funRet, ret, ok] : cases) {
        std::optional<bool> outcome;
        service.pushFloatingMode(true, [&](bool done) { outcome = done; });
        auto call = fake_server::take("SetUserSettingInfo");
        fake_server::answer(call, {}, funRet, ret);
        EXPECT_EQ(outcome, ok) << funRet << " " << ret;
    }
}

// The server gets the map of all games together, so a push for game 12 also carries the key of
// game 34. Game 56 is known but has no key and is left out, which gives two entries.
TEST_F(SettingsSync, UploadsTheOpenMicKeysOfEveryKnownGame)
{
    std::optional<bool> outcome;
    service.pushGameMicKeys("12", {}, [&](bool ok) { outcome = ok; });
    // Without keys to send the callback gets false straight away and no request is made.
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(fake_server::pendingCount("SetUserSettingInfo"), 0);

    UserConfig::setMicKeys("12", {lumiaro::GameMicKey{QKeySequence("B"), {}}});
    UserConfig::setMicKeys("34", {lumiaro::GameMicKey{QKeySequence("N"), {}}});
    SyncedSettings::setGameIdSource([] { return QStringList{"12", "34", "56"}; });
    service.pushGameMicKeys("12", UserConfig::getMicKeys("12"));
    const SetUserSettingInfoReq request = takePush();
    const auto& keys = request.setting_info().active_companion().game_mic_shortcut_key();
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(12), "B");
    EXPECT_EQ(keys.at(34), "N");
    EXPECT_EQ(request.setting_info().active_companion().field_ids(0), 2);
    EXPECT_EQ(request.field_ids(0), 8);
    // The source is shared by the whole process, so it is taken back for the tests that follow.
    SyncedSettings::setGameIdSource({});
}
