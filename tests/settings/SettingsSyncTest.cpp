/*
 * Runs the settings sync against a test server: downloads that write the server's groups into the
 * user configuration, and uploads that carry one changed field. A pushed change is marked as
 * unconfirmed in the user's store until the server answers for it, and the mark outlives the
 * service object. After a download or a call to resendUnconfirmed, a marked change is weighed
 * against the server's value, and the newer of the two stays. Cases steer the server by queueing
 * answers, holding them back or cutting the connection, then check the configuration, the arrivals
 * and the log.
 */
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/sync/SyncedSettings.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using lumiaro::HotkeyId;
using nexo::qz::common::UserSettingInfo;
using nexo::qz::e_proxy::SetUserSettingInfoReq;
using namespace std::chrono_literals;

nexo::qz::e_proxy::GetUserSettingInfoRsp settingsReply(const UserSettingInfo& info)
{
    nexo::qz::e_proxy::GetUserSettingInfoRsp response;
    *response.mutable_setting_info() = info;
    return response;
}

class SettingsSync : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        // The changes that an earlier case left unconfirmed are not this one's.
        QvstStore& store = QvstConfig::instance().userStore();
        for (const QString& key : store.allKeys()) {
            // Matched anywhere in the key, so whatever the store puts before the marker does not
            // matter. A mark left behind would be sent by resendUnconfirmed and spoil the counts
            // of arrivals.
            if (key.contains(QLatin1StringView("SettingsSync/unconfirmed/")))
                store.remove(key);
        }
    }

    /// Changes the volume as the volume service does: stored, then pushed. The outcome of the
    /// push, unless it is left on its way.
    std::optional<bool> changeVolume(int volume, bool wait = true)
    {
        UserConfig::setBotVoiceVolume(volume);
        if (!wait) {
            service->pushBotVoiceVolume(volume);
            return std::nullopt;
        }
        std::optional<bool> outcome;
        service->pushBotVoiceVolume(volume, [&outcome](bool ok) { outcome = ok; });
        // If no answer comes in time the outcome stays empty, which equals neither true nor false,
        // so a caller that compares it fails.
        test::waitUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    /// Changes the group `top` on the server, as another device of the user does.
    void changeElsewhere(const UserSettingInfo& info, int top)
    {
        // A request object of its own goes past the service, so no unconfirmed mark is made for
        // this change. The caller fills the field ids inside the group; `top` names the group
        // itself.
        NyoPbRequest elsewhere;
        bool answered = false;
        elsewhere.setUserSettingInfo(
            info, {top}, [&](const auto&) { answered = true; }, [&](int, const QString&) {});
        ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    }

    /// True while a change waits for the server to confirm it.
    bool keepsUnconfirmed()
    {
        const QStringList keys = QvstConfig::instance().userStore().allKeys();
        return std::ranges::any_of(keys, [](const QString& key) {
            return key.contains(QLatin1StringView("SettingsSync/unconfirmed/"));
        });
    }

    /// The volumes that reached the server, oldest first.
    QList<int> uploadedVolumes()
    {
        QList<int> volumes;
        // An arrival counts as soon as it is recorded, even if its answer is held or its
        // connection is cut, so a lost upload that is sent again appears twice.
        for (const test::Arrival& arrival : server.record("SetUserSettingInfo")) {
            const auto request = arrival.as<SetUserSettingInfoReq>();
            // Uploads of other groups carry no voice setting and would add a default value to the
            // list.
            if (request.setting_info().has_voice_setting())
                volumes.append(request.setting_info().voice_setting().bot_voice_vol());
        }
        return volumes;
    }

    /// Starts a download and waits for its outcome.
    std::optional<bool> fetch(std::chrono::milliseconds timeout = 10s)
    {
        std::optional<bool> outcome;
        service->fetchFromServer([&](bool ok) { outcome = ok; }, timeout);
        test::waitUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    // The answer is queued before the request goes out, and the session is reset because a second
    // download in the same session would succeed without asking the server.
    std::optional<bool> download(const UserSettingInfo& info)
    {
        answerNext("GetUserSettingInfo", settingsReply(info));
        service->resetSession();
        return fetch();
    }

    /// Uploads and answers what reached the server, once the server has answered.
    SetUserSettingInfoReq upload(const std::function<void(SettingsSyncService::Done)>& push)
    {
        std::optional<bool> outcome;
        push([&](bool ok) { outcome = ok; });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome, true);
        return server.record("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    }

    // Held by pointer so that a case can replace it, which stands for a restart of the program:
    // what lived in the object is gone, what was stored remains.
    std::unique_ptr<SettingsSyncService> service = std::make_unique<SettingsSyncService>();
};

std::vector<int> ids(const google::protobuf::RepeatedField<int>& field)
{
    return {field.begin(), field.end()};
}

}

TEST_F(SettingsSync, DownloadsOncePerSession)
{
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(server.record("GetUserSettingInfo").size(), 1);

    service->resetSession();
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(server.record("GetUserSettingInfo").size(), 2);
}

TEST_F(SettingsSync, GivesUpAtTheTimeoutAndDropsTheLateAnswer)
{
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    // Both calls apply to the same coming request: its answer is fixed now and sent at release.
    holdNext("GetUserSettingInfo");
    answerNext("GetUserSettingInfo", settingsReply(info));
    int calls = 0;
    service->fetchFromServer(
        [&](bool ok) {
            ++calls;
            EXPECT_FALSE(ok);
        },
        100ms);
    // The answer is let go only after the 100 ms have run out, so it is sure to be late.
    ASSERT_TRUE(test::waitUntil([&] { return calls == 1; }));

    testing_support::LogCapture log;
    server.release();
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("result=ignored reason=late_reply") == 1; }));
    // The held answer says true, so false here shows that nothing of it was written.
    EXPECT_FALSE(UserConfig::isAutoPlayTts());
    EXPECT_EQ(calls, 1);
}

TEST_F(SettingsSync, DropsTheDownloadOfAUserWhoHasLeft)
{
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    holdNext("GetUserSettingInfo");
    answerNext("GetUserSettingInfo", settingsReply(info));
    bool called = false;
    service->fetchFromServer([&](bool) { called = true; }, 10s);
    server.waitFor("GetUserSettingInfo");
    service->resetSession();
    signOut();
    signIn(test::kOtherDemoUser);

    testing_support::LogCapture log;
    server.release();
    // The shorter pattern accepts more than one reason, as long as it begins with late_.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("result=ignored reason=late_") == 1; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(UserConfig::isAutoPlayTts());
}

TEST_F(SettingsSync, CountsAFailedMethodOrGatewayAsAFailedDownload)
{
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    // The first two cases send good settings under a failing code, one for each of the two codes,
    // and the last two send good codes with a body that gives no settings.
    const struct {
        int funRet;
        int ret;
        std::string body;
    } cases[] = {
        {-1, 0, settingsReply(info).SerializeAsString()},
        {0, -9, settingsReply(info).SerializeAsString()},
        {0, 0, ""},
        {0, 0, "\xff\xff"},
    };
    for (const auto& [funRet, ret, body] : cases) {
        answerNextWithBytes("GetUserSettingInfo", body, funRet, ret);
        service->resetSession();
        EXPECT_EQ(fetch(), false) << funRet << " " << ret;
        EXPECT_FALSE(UserConfig::isAutoPlayTts());
    }
    // With true as second argument the connection is cut at release instead of the answer being
    // sent.
    holdNext("GetUserSettingInfo", true);
    service->resetSession();
    std::optional<bool> outcome;
    service->fetchFromServer([&](bool ok) { outcome = ok; }, 10s);
    // The four cases above have each made one request, so this one is the fifth to arrive.
    server.waitFor("GetUserSettingInfo", 5);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, false);
}

TEST_F(SettingsSync, WritesEveryPresentGroupAsAWhole)
{
    UserConfig::setAutoGameModeEnabled(false);
    UserConfig::setMicKeys("7", {lumiaro::GameMicKey{QKeySequence("V"), {}}});
    UserConfig::setShortcut(HotkeyId::EndPlay, QKeySequence("F5"));
    UserSettingInfo info;
    info.mutable_chat_setting()->set_auto_play_tts(true);
    info.mutable_floating_setting()->set_floating_mode(true);
    // Out of range: 150 ends up stored as 100.
    info.mutable_voice_setting()->set_bot_voice_vol(150);
    info.mutable_hotkeys()->set_enable_mic_talk("<none>");
    info.mutable_hotkeys()->set_end_kelvo("Ctrl+F9");
    // voice_call is left unset: present group, empty text.

    QSignalSpy volume(service.get(), &SettingsSyncService::botVoiceVolumeDownloaded);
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

    EXPECT_EQ(download(info), true);
    // The second download brings 150 again, which ends as the 100 already stored, so no change is
    // signalled.
    EXPECT_EQ(volume.count(), 1);
}

TEST_F(SettingsSync, UnbindsAKeyThatDoesNotParse)
{
    UserSettingInfo info;
    info.mutable_hotkeys()->set_voice_call("NoSuchKey+++");
    info.mutable_hotkeys()->set_end_kelvo("F8");
    info.mutable_hotkeys()->set_enable_mic_talk("F7");
    testing_support::LogCapture log;
    EXPECT_EQ(download(info), true);
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::VoiceCall).isEmpty());
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::PressVoice), QKeySequence("F7"));
    // One bad key costs one fallback: that hotkey is unbound, while the other two keys are stored
    // and the download still succeeds.
    EXPECT_EQ(log.count("result=fallback reason=invalid_key_sequence"), 1);
}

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
    // An empty sequence goes up as the same marker text that a download reads as unbound. The
    // inner id 2 names the field within the hotkeys, the outer id 7 names the group.
    SetUserSettingInfoReq request = upload(
        [&](auto done) { service->pushHotkey(int(HotkeyId::PressVoice), QKeySequence(), done); });
    EXPECT_EQ(request.setting_info().hotkeys().enable_mic_talk(), "<none>");
    EXPECT_EQ(ids(request.setting_info().hotkeys().field_ids()), std::vector<int>{2});
    EXPECT_EQ(ids(request.field_ids()), std::vector<int>{7});

    request = upload([&](auto done) { service->pushBotVoiceVolume(35, done); });
    EXPECT_EQ(request.setting_info().voice_setting().bot_voice_vol(), 35);
    EXPECT_EQ(ids(request.field_ids()), std::vector<int>{4});
    EXPECT_FALSE(request.setting_info().has_hotkeys());

    // The server keeps what was uploaded, and the next session downloads it.
    UserConfig::setBotVoiceVolume(80);
    service->resetSession();
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 35);
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::PressVoice).isEmpty());
}

TEST_F(SettingsSync, RefusesAnUnknownHotkeyWithoutARequestId)
{
    std::optional<bool> outcome;
    testing_support::LogCapture log;
    service->pushHotkey(int(HotkeyId::ToggleVoiceChange), QKeySequence("F1"),
                        [&](bool ok) { outcome = ok; });
    // Checked without waiting: a hotkey that cannot be uploaded is refused before the call
    // returns.
    EXPECT_EQ(outcome, false);
    upload([&](auto done) { service->pushAutoPlayTts(true, done); });
    // The counter still stands at 1, so the refused push took no number.
    EXPECT_EQ(log.count("push: request_id=1 top=1 sub=1 result=started"), 1);
    EXPECT_EQ(server.record("SetUserSettingInfo").size(), 1);
}

TEST_F(SettingsSync, ReportsWhatTheServerSaidOfAnUpload)
{
    const struct {
        int funRet;
        int ret;
        bool ok;
    } cases[] = {
        {-5, 0, false},
        {0, -5, false},
        {0, 0, true},
    };
    for (const auto& [funRet, ret, ok] : cases) {
        if (funRet || ret)
            answerNextWithBytes("SetUserSettingInfo", {}, funRet, ret);
        std::optional<bool> outcome;
        service->pushFloatingMode(true, [&](bool done) { outcome = done; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome, ok) << funRet << " " << ret;
    }
}

TEST_F(SettingsSync, UploadsTheOpenMicKeysOfEveryKnownGame)
{
    std::optional<bool> outcome;
    service->pushGameMicKeys("12", {}, [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, false);

    UserConfig::setMicKeys("12", {lumiaro::GameMicKey{QKeySequence("B"), {}}});
    UserConfig::setMicKeys("34", {lumiaro::GameMicKey{QKeySequence("N"), {}}});
    // The source lists the games to look up. Game 56 has no keys stored and is left out, which
    // leaves two entries for three games.
    SyncedSettings::setGameIdSource([] { return QStringList{"12", "34", "56"}; });
    // One game is named, yet the map goes up with the keys of both: its single field id covers the
    // whole map.
    const SetUserSettingInfoReq request = upload(
        [&](auto done) { service->pushGameMicKeys("12", UserConfig::getMicKeys("12"), done); });
    const auto& keys = request.setting_info().active_companion().game_mic_shortcut_key();
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(12), "B");
    EXPECT_EQ(keys.at(34), "N");
    EXPECT_EQ(ids(request.setting_info().active_companion().field_ids()), std::vector<int>{2});
    EXPECT_EQ(ids(request.field_ids()), std::vector<int>{8});
    // The source is set on the class and not on the service, so it would outlive this case.
    SyncedSettings::setGameIdSource({});
}

TEST_F(SettingsSync, KeepsAChangeThatNeverGotThroughOverTheServersOlderValue)
{
    enum class Loss { ServerDown, KilledOnTheWay };
    for (const Loss loss : {Loss::ServerDown, Loss::KilledOnTheWay}) {
        SCOPED_TRACE(int(loss));
        // 35 is confirmed first, so the server holds an older value that the kept 60 has to beat.
        ASSERT_EQ(changeVolume(35), true);
        server.clearRecord();
        if (loss == Loss::ServerDown) {
            server.kill();
            EXPECT_EQ(changeVolume(60), false);
            server.start();
        } else {
            holdNext("SetUserSettingInfo", true);
            changeVolume(60, false);
            server.waitFor("SetUserSettingInfo");
            // The program dies with its upload on the way, and its connection goes with it.
            testing_support::LogCapture log;
            server.release();
            ASSERT_TRUE(test::waitUntil([&] { return log.count("reason=network_error") > 0; }));
        }
        // The program starts again, and the next sign-in downloads the server's 35.
        service = std::make_unique<SettingsSyncService>();
        EXPECT_EQ(fetch(), true);
        EXPECT_EQ(UserConfig::getBotVoiceVolume(), 60);
        // A push to a stopped server is not recorded, so just the resend counts. The upload that
        // was cut off did arrive, and the resend makes it two.
        const int arrivals = loss == Loss::ServerDown ? 1 : 2;
        // Arrival alone is not enough: the mark goes when the answer is in, and replacing the
        // service before that could send the change again.
        ASSERT_TRUE(test::waitUntil(
            [&] { return uploadedVolumes().count(60) == arrivals && !keepsUnconfirmed(); }));

        // The server has it now, and only once.
        service = std::make_unique<SettingsSyncService>();
        // A wrong local value, so that reading 60 afterwards proves it came from the server.
        UserConfig::setBotVoiceVolume(80);
        EXPECT_EQ(fetch(), true);
        EXPECT_EQ(UserConfig::getBotVoiceVolume(), 60);
        EXPECT_EQ(uploadedVolumes().count(60), arrivals);
    }
}

TEST_F(SettingsSync, GivesWayToAServerValueNewerThanTheChangeItKept)
{
    // The push of 60 fails while the server is down and is kept; the change to 45 is made later,
    // which makes it the newer one.
    server.kill();
    EXPECT_EQ(changeVolume(60), false);
    server.start();
    UserSettingInfo elsewhere;
    elsewhere.mutable_voice_setting()->set_bot_voice_vol(45);
    elsewhere.mutable_voice_setting()->add_field_ids(1);
    changeElsewhere(elsewhere, 4);

    service = std::make_unique<SettingsSyncService>();
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 45);
    // The older change is forgotten: there is nothing left to send.
    testing_support::LogCapture log;
    service->resendUnconfirmed();
    // A resend that has something to weigh logs this line, so zero means the mark is gone.
    EXPECT_EQ(log.count("result=weighing"), 0);
    EXPECT_FALSE(uploadedVolumes().contains(60));
}

TEST_F(SettingsSync, SendsAKeptChangeWhenTheConnectionIsBack)
{
    server.kill();
    EXPECT_EQ(changeVolume(60), false);
    std::optional<bool> tts;
    UserConfig::setAutoPlayTts(true);
    service->pushAutoPlayTts(true, [&tts](bool ok) { tts = ok; });
    // The push has to have failed before the server starts again, or it might still get through.
    ASSERT_TRUE(test::waitUntil([&] { return tts.has_value(); }));
    server.start();
    // Meanwhile another device has switched automatic playback off.
    UserSettingInfo elsewhere;
    elsewhere.mutable_chat_setting()->set_auto_play_tts(false);
    elsewhere.mutable_chat_setting()->add_field_ids(1);
    changeElsewhere(elsewhere, 1);

    testing_support::LogCapture log;
    service->resendUnconfirmed();
    // Both kept changes are weighed: the volume, group 4, goes up, while playback gives way to the
    // newer value from the other device.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("top=4 sub=1 result=success") == 1; }));
    EXPECT_EQ(uploadedVolumes(), QList<int>{60});
    EXPECT_FALSE(UserConfig::isAutoPlayTts());

    // Nothing is left to send.
    server.clearRecord();
    service->resendUnconfirmed();
    // The one line dates from the first resend, since the capture is still running; the second
    // call adds none.
    EXPECT_EQ(log.count("result=weighing"), 1);
    EXPECT_TRUE(server.record("SetUserSettingInfo").isEmpty());
}

TEST_F(SettingsSync, TheNextUserSendsTheirKeptChangesWhileTheLastOnesLookAtTheServerStillHangs)
{
    // The change of each user fails on its way, and stays kept.
    const auto keepUnsent = [&](int volume) {
        // Arrivals are counted from the last clearing, so an earlier upload would otherwise
        // satisfy the wait below.
        server.clearRecord();
        holdNext("SetUserSettingInfo", true);
        changeVolume(volume, false);
        server.waitFor("SetUserSettingInfo");
        testing_support::LogCapture log;
        // Released by name, so that a held GetUserSettingInfo stays held.
        server.release("SetUserSettingInfo");
        ASSERT_TRUE(test::waitUntil([&] { return log.count("reason=network_error") > 0; }));
    };
    keepUnsent(60);
    // The resend first asks for the server's settings; holding that answer leaves the first user's
    // look unfinished through the change of users.
    holdNext("GetUserSettingInfo");
    service->resendUnconfirmed();
    server.waitFor("GetUserSettingInfo");

    signOut();
    service->resetSession();
    signIn(test::kOtherDemoUser);
    keepUnsent(70);
    // Drops the record of the upload of 70 that was cut off, so the list below holds what the
    // resend sends.
    server.clearRecord();
    testing_support::LogCapture log;
    service->resendUnconfirmed();
    ASSERT_TRUE(test::waitUntil([&] { return uploadedVolumes().contains(70); }));
    EXPECT_EQ(log.count("result=weighing"), 1);
    EXPECT_EQ(uploadedVolumes(), QList<int>{70});
    server.release();
}

TEST_F(SettingsSync, SendsTheChangesOfOneFieldOneAfterAnotherSoThatTheNewestStays)
{
    // The first upload is slow; two more changes of the volume come while it is on its way.
    holdNext("SetUserSettingInfo");
    changeVolume(40, false);
    server.waitFor("SetUserSettingInfo");
    std::optional<bool> second;
    std::optional<bool> third;
    UserConfig::setBotVoiceVolume(70);
    service->pushBotVoiceVolume(70, [&second](bool ok) { second = ok; });
    UserConfig::setBotVoiceVolume(90);
    service->pushBotVoiceVolume(90, [&third](bool ok) { third = ok; });
    QTest::qWait(200); // Time for an upload that overtakes the slow one, which must not go.
    EXPECT_EQ(uploadedVolumes(), QList<int>{40});

    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value() && third.has_value(); }));
    // Reported as success although 70 was not sent: the newer 90 that took its place got through.
    EXPECT_EQ(second, true);
    EXPECT_EQ(third, true);
    // The newest goes after the slow one, and the one between them is not sent at all.
    EXPECT_EQ(uploadedVolumes(), (QList<int>{40, 90}));
    EXPECT_FALSE(keepsUnconfirmed());

    // The next sign-in downloads what the user chose last.
    service = std::make_unique<SettingsSyncService>();
    UserConfig::setBotVoiceVolume(80);
    EXPECT_EQ(fetch(), true);
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 90);
}

// Two changes of one field made within one millisecond: the answer to the first does not stand
// for the second, which goes after it.
TEST_F(SettingsSync, TwoChangesOfOneFieldInTheSameMillisecondAreBothSent)
{
    holdNext("SetUserSettingInfo");
    // At the start of a millisecond, so that both changes are likely made within it.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    while (QDateTime::currentMSecsSinceEpoch() == start)
        continue;
    changeVolume(40, false);
    std::optional<bool> second;
    UserConfig::setBotVoiceVolume(70);
    service->pushBotVoiceVolume(70, [&second](bool ok) { second = ok; });
    server.waitFor("SetUserSettingInfo");

    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, true);
    // Were the changes told apart by time alone, the answer to 40 would also settle 70, and 70
    // would be missing here.
    EXPECT_EQ(uploadedVolumes(), (QList<int>{40, 70}));
    EXPECT_FALSE(keepsUnconfirmed());
}
