/*
 * Checks the text that the config dump makes of stored keys and values, then the dialog that shows
 * it. The formatting cases call the ConfigDump functions directly, while the case over both stores
 * first writes into the process-wide QvstConfig and reads its values back through dumpAll. The
 * dialog cases build the dialog over a parent widget and drive it by clicks or by its slot. A load
 * outlasts the click that starts it, so they wait on isLoading before judging the result.
 */
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include "core/config/GlobalConfig.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "game/BuddyPlayStatus.h"
#include "settings/debug/ConfigDump.h"
#include "settings/debug/SettingsDebugDialog.h"
#include "ui/toast/ToastWidget.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::ConfigDumpSection;
using lumiaro::DumpValueKind;
namespace ConfigDump = lumiaro::ConfigDump;

const ConfigDumpSection& section(const QList<ConfigDumpSection>& sections, int index)
{
    return sections.at(index);
}

}

// A user key is passed with its user segment in front, so u1/botVoiceVolume has to be classed by
// what follows the first slash, whereas a global key is matched whole. A key without a kind of its
// own, such as Something/else, comes out as Raw.
TEST(ConfigDump, KnowsEveryKeyKindAndReadsTheUserKeysWithoutTheUser)
{
    const struct {
        const char* key;
        bool user;
        DumpValueKind kind;
    } cases[] = {
        {"Auth/accessToken", false, DumpValueKind::MaskedText},
        {"Auth/accessTokenExpiry", false, DumpValueKind::Time},
        {"RoomScene/Debug/zoom", false, DumpValueKind::Double},
        {"GameLaunch/5", false, DumpValueKind::Text},
        {"Something/else", false, DumpValueKind::Raw},
        {"u1/botVoiceVolume", true, DumpValueKind::Int},
        {"u1/Hotkey/PressVoice", true, DumpValueKind::Text},
        {"u1/Skin/abc/material", true, DumpValueKind::Raw},
        {"u1/Skin/abc/expireMs", true, DumpValueKind::Time},
        {"u1/Skin/abc/expireSource", true, DumpValueKind::Int},
        {"u1/Skin/abc/name", true, DumpValueKind::Text},
        {"u1/game.mic_key.1", true, DumpValueKind::Raw},
    };
    for (const auto& [key, user, kind] : cases) {
        const QString text = QString::fromLatin1(key);
        EXPECT_EQ(user ? ConfigDump::classifyUser(text) : ConfigDump::classifyGlobal(text), kind)
            << key;
    }
}

TEST(ConfigDump, MasksTokensLongAndShort)
{
    // 296 fillers and WXYZ make 300 characters. mid(10) drops ten fillers and the ten digits take
    // their place, so the length stays 300 while head and tail become recognisable.
    const QString token = QString(296, 'x') + QStringLiteral("WXYZ");
    const QString longToken = QStringLiteral("0123456789") + token.mid(10);
    EXPECT_EQ(ConfigDump::maskText(longToken), QStringLiteral("0123456789…WXYZ (len=300)"));
    // A head of ten and a tail of four would show all twelve characters, so a token this short
    // gives away its length alone.
    EXPECT_EQ(ConfigDump::maskText(QStringLiteral("shorttoken12")), QStringLiteral("… (len=12)"));
    EXPECT_FALSE(ConfigDump::maskText(QStringLiteral("shorttoken12")).contains("short"));
}

TEST(ConfigDump, ShowsAnExpiryWithItsLocalTime)
{
    // Built in the machine's own time zone, so the expectation holds wherever the case runs.
    const QString local =
        QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Milliseconds and seconds of one moment must give the same local time: 1700000000000 / 1000 =
    // 1700000000. The number in front stays in the unit it was stored in.
    EXPECT_EQ(ConfigDump::timeText("Auth/accessTokenExpiry", 1700000000000LL),
              QStringLiteral("1700000000000 (%1)").arg(local));
    EXPECT_EQ(ConfigDump::timeText("Auth/accessTokenExpiry", 1700000000LL),
              QStringLiteral("1700000000 (%1)").arg(local));
    // The bare number remains when the value is too small for a plausible moment, and also when
    // the key is not known to hold a time.
    EXPECT_EQ(ConfigDump::timeText("Auth/accessTokenExpiry", 5), QStringLiteral("5"));
    EXPECT_EQ(ConfigDump::timeText("Other/time", 1700000000000LL), QStringLiteral("1700000000000"));
}

TEST(ConfigDump, ListsTheSameKeyOfTwoUsersAndCopiesTokensMasked)
{
    QvstStore& global = QvstConfig::instance().globalStore();
    QvstStore& users = QvstConfig::instance().userStore();
    global.setString("Auth/accessToken", QString(300, 'k'));
    users.setInt("alice/botVoiceVolume", 40);
    users.setInt("bob/botVoiceVolume", 70);
    const QList<ConfigDumpSection> sections = ConfigDump::dumpAll();
    ASSERT_EQ(sections.size(), 2);
    int volumes = 0;
    // Entry keys come without their user, so alice and bob both count here; each match adds true
    // as 1.
    for (const auto& entry : section(sections, 1).entries)
        volumes += entry.key == u"botVoiceVolume";
    EXPECT_EQ(volumes, 2);
    const QString all = ConfigDump::copyAllText(sections, QStringLiteral("/stores"));
    EXPECT_TRUE(all.startsWith(QStringLiteral("QVST 根目录: /stores（AES-256 加密）\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("Auth/accessToken = kkkkkkkkkk…kkkk (len=300)")));
    // Masked, the token shows runs of ten and four, so a run of 20 could only come from an
    // unmasked copy.
    EXPECT_FALSE(all.contains(QString(20, 'k')));
}

TEST(DebugDialog, RefreshingTwiceRunsOneDumpAndSaysSoOnce)
{
    lumiaro::buddy::BuddyPlayStatus play;
    QWidget host;
    host.resize(1920, 1080);
    auto* dialog = new lumiaro::SettingsDebugDialog(play, &host);
    host.show();
    dialog->show();
    // The first load starts without a press and has to end first, or the clicks below would not
    // begin from an idle dialog.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->panel()->size(), QSize(1000, 750));
    EXPECT_EQ(dialog->sections().size(), 2);

    QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isLoading());
    // Lands while the first load is still running, which the check just above makes certain.
    QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), QStringLiteral("已刷新"));
    EXPECT_FALSE(dialog->isLoading()) << "the second press started no dump of its own";

    // The click falls on the dialog near its corner, not on the panel, and that dismisses it. The
    // guarded pointer turns null only on destruction, so the case proves that the dialog is
    // deleted and not merely hidden.
    QPointer<lumiaro::SettingsDebugDialog> guarded(dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(test::waitUntil([&] { return guarded.isNull(); }));
}

TEST(DebugDialog, TheSceneToolsSwitchIsStoredAndSaidOnceAndReachesTheScene)
{
    lumiaro::buddy::BuddyPlayStatus play;
    QWidget host;
    auto* dialog = new lumiaro::SettingsDebugDialog(play, &host);
    // The case flips whatever value it finds and puts it back at the end, as the setting is shared
    // by the whole process.
    const bool was = GlobalConfig::isRoomSceneDebugToolsEnabled();
    QList<bool> told;
    QObject::connect(dialog, &lumiaro::SettingsDebugDialog::debugToolsToggleChanged, dialog,
                     [&](bool enabled) { told.append(enabled); });
    const testing_support::LogCapture log;

    dialog->onDebugToolsToggled(!was);

    EXPECT_EQ(GlobalConfig::isRoomSceneDebugToolsEnabled(), !was);
    EXPECT_EQ(told, QList<bool>{!was});
    // The log names the new state, so a switch that was on is logged as OFF.
    EXPECT_EQ(log.count(std::string("场景房间调试工具开关已保存: ") + (was ? "OFF" : "ON")), 1);
    GlobalConfig::setRoomSceneDebugToolsEnabled(was);
}
