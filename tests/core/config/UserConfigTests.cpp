/*
 * Exercises the per-user settings by signing users in and out and comparing what the getters
 * return with the raw strings kept beneath them. The tests share the one store of the process, so
 * each works under user ids of its own. Setters and getters cover the normal path, while direct
 * writes through userStore() plant text for the getters to parse. A call acts on whoever is signed
 * in at that moment, and for some settings also on that user's current agent. The last test covers
 * the text form of microphone keys and needs no user.
 */
#include "support/LogCapture.h"

#include "core/config/ConfigKeys.h"
#include "core/config/GameMicKey.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/config/UserConfigNotifier.h"
#include "platform/Folders.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::GameMicKey;
using lumiaro::HotkeyId;

namespace {

QvstStore& userStore()
{
    return QvstConfig::instance().userStore();
}

// Reads the file afresh from disk. A file that cannot be opened reads as empty, so two snapshots
// also compare equal when no file exists.
QByteArray userFileBytes()
{
    QFile file(qvstRootDir() + "/lumiaro_user");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

/// Signs a user in for the test's duration.
struct SignedIn {
    explicit SignedIn(const QString& id) { UserConfig::setUserId(id); }
    // Signing out sets an empty id instead of restoring the one before, so the scopes of two users
    // must not overlap.
    ~SignedIn() { UserConfig::setUserId({}); }
};

}

TEST(UserSettings, NothingIsWrittenWhileNobodyIsSignedIn)
{
    // Creates the configuration before the snapshot, so that anything its start writes is not
    // taken for a write by the setters below.
    QvstConfig::instance();
    const QByteArray before = userFileBytes();
    testing_support::LogCapture log;
    EXPECT_FALSE(UserConfig::setBotVoiceVolume(50));
    // One refused setter leaves two lines, one from building the key and one from the setter
    // itself.
    EXPECT_EQ(log.count("scopedKey: userId 为空，无法生成用户维度 key: botVoiceVolume"), 1);
    EXPECT_EQ(log.count("setBotVoiceVolume: 用户未登录，无法保存 Bot 语音音量"), 1);
    // 80 is the default, which shows that the refused 50 was not kept in memory either.
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 80);

    EXPECT_FALSE(UserConfig::setCurrentAgentId("agent"));
    EXPECT_FALSE(UserConfig::setFloatWindowMinimized(true));
    EXPECT_FALSE(UserConfig::setShortcut(HotkeyId::VoiceCall, QKeySequence("F5")));
    EXPECT_FALSE(UserConfig::setPetStyle(UserConfig::PetStyle::Comic));
    EXPECT_FALSE(UserConfig::setMembershipGoodsCache("reply"));
    EXPECT_FALSE(UserConfig::isAutoGameModeEnabled()) << "false without a user";
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::EndPlay), QKeySequence(Qt::Key_F12));
    // Comparing the whole file catches a write under any key, including one with an empty user
    // part.
    EXPECT_EQ(userFileBytes(), before);
}

TEST(UserSettings, TwoUsersKeepTheirOwnValues)
{
    QSignalSpy changed(&UserConfigNotifier::instance(), &UserConfigNotifier::currentAgentIdChanged);
    {
        SignedIn first("u1");
        EXPECT_TRUE(UserConfig::isAutoGameModeEnabled()) << "true for a user who never set it";
        ASSERT_TRUE(UserConfig::setCurrentAgentId("agentA"));
        // Out-of-range volumes are clamped, not refused: 150 is stored as 100 and, for the second
        // user, -5 as 0, and both calls return true.
        ASSERT_TRUE(UserConfig::setBotVoiceVolume(150));
        EXPECT_EQ(UserConfig::getBotVoiceVolume(), 100);
        ASSERT_TRUE(UserConfig::setSpeakerEnabled(false));
    }
    {
        SignedIn second("u2");
        EXPECT_EQ(UserConfig::getCurrentAgentId(), "");
        ASSERT_TRUE(UserConfig::setCurrentAgentId("agentB"));
        ASSERT_TRUE(UserConfig::setBotVoiceVolume(-5));
        EXPECT_EQ(UserConfig::getBotVoiceVolume(), 0);
        EXPECT_TRUE(UserConfig::isSpeakerEnabled());
    }
    {
        // Returns to the first user after the second has written the same settings; a key without
        // the user id would now give "agentB" and 0.
        SignedIn first("u1");
        EXPECT_EQ(UserConfig::getCurrentAgentId(), "agentA");
        EXPECT_EQ(UserConfig::getBotVoiceVolume(), 100);
        EXPECT_FALSE(UserConfig::isSpeakerEnabled());
    }
    // Signing in and out also changes which agent is current, but just the two explicit sets are
    // expected to raise the signal.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].toString(), "agentB");
    EXPECT_EQ(userStore().getString("u1/currentAgentId"), "agentA");

    testing_support::LogCapture log;
    // Runs with nobody signed in and clears the agent of both users. The count covers the whole
    // store, so an agent stored earlier for a third user id would change it.
    UserConfig::removeAllCurrentAgentId();
    EXPECT_EQ(log.count("removeAllCurrentAgentId: 已清除 2 个用户的 currentAgentId"), 1);
    SignedIn second("u2");
    EXPECT_EQ(UserConfig::getCurrentAgentId(), "");
    EXPECT_EQ(UserConfig::getBotVoiceVolume(), 0) << "other values stay";
}

TEST(UserSettings, StoredPlacementsParseStrictly)
{
    SignedIn user("placement");
    // The same text is read as a position and as a size. "300|0" and "-20|40" are good positions,
    // but a size needs both numbers above zero.
    const struct {
        QString stored;
        bool pointValid;
        bool sizeValid;
    } cases[] = {
        {"300|0", true, false},  {"-20|40", true, false}, {"10|20", true, true},
        {"1|2|3", false, false}, {"a|2", false, false},   {"|", false, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(userStore().setString(UserConfig::scopedKey(ConfigKeys::GameStrategyWidgetPos),
                                          c.stored));
        ASSERT_TRUE(userStore().setString(UserConfig::scopedKey(ConfigKeys::GameStrategyWidgetSize),
                                          c.stored));
        // The flags start as true, so a rejected case passes only if the getter clears them.
        bool pointOk = true;
        bool sizeOk = true;
        const QPoint point = UserConfig::getGameStrategyWidgetPos(&pointOk);
        const QSize size = UserConfig::getGameStrategyWidgetSize(&sizeOk);
        EXPECT_EQ(pointOk, c.pointValid) << c.stored.toStdString();
        EXPECT_EQ(sizeOk, c.sizeValid) << c.stored.toStdString();
        // A rejected position comes back as (0, 0), which is also a legal position, so callers
        // need the flag to tell them apart. A rejected size is (-1, -1).
        if (!c.pointValid) {
            EXPECT_TRUE(point.isNull());
        }
        if (!c.sizeValid) {
            EXPECT_EQ(size, QSize(-1, -1));
        }
    }
    ASSERT_TRUE(UserConfig::setGameStrategyWidgetSize(QSize(640, 480)));
    EXPECT_EQ(userStore().getString(UserConfig::scopedKey(ConfigKeys::GameStrategyWidgetSize)),
              "640|480");

    // The mini menu's place is kept per current agent, and once for no agent.
    ASSERT_TRUE(UserConfig::setFloatMiniMenuPos(QPoint(3, 4)));
    // With no current agent the agent part of the key is empty, which leaves the trailing slash.
    EXPECT_EQ(userStore().getString("placement/FloatMiniMenuPos/"), "3|4");
    ASSERT_TRUE(UserConfig::setCurrentAgentId("agent"));
    bool ok = true;
    UserConfig::getFloatMiniMenuPos(&ok);
    // The place saved for no agent is not a fallback for an agent that has none of its own.
    EXPECT_FALSE(ok);
    ASSERT_TRUE(UserConfig::setFloatMiniMenuPos(QPoint(-7, 8)));
    EXPECT_EQ(UserConfig::getFloatMiniMenuPos(&ok), QPoint(-7, 8));
    EXPECT_TRUE(ok);
    EXPECT_EQ(userStore().getString("placement/FloatMiniMenuPos/agent"), "-7|8");
}

TEST(UserSettings, AvatarLayoutsReadAndWrite)
{
    SignedIn user("avatar");
    ASSERT_TRUE(UserConfig::setCurrentAgentId("agent"));
    // The text is zoom|x|y or zoom alone. "1.5|abc|3" keeps its zoom and loses the position,
    // "0|5|6" keeps the position and gets zoom 1.0, and "1.5|3" has a wrong number of fields, so
    // even its zoom is dropped.
    const struct {
        QString stored;
        double zoom;
        bool hasPosition;
        QPoint position;
    } cases[] = {
        {"1.5|abc|3", 1.5, false, {}}, {"0|5|6", 1.0, true, {5, 6}}, {"1.5|3", 1.0, false, {}},
        {"abc", 1.0, false, {}},       {"2.25", 2.25, false, {}},    {"-3", 1.0, false, {}},
    };
    const QString key = UserConfig::scopedKey(UserConfig::avatarZoomKey("agent"));
    for (const auto& c : cases) {
        ASSERT_TRUE(userStore().setString(key, c.stored));
        const UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout("agent");
        EXPECT_DOUBLE_EQ(layout.zoom, c.zoom) << c.stored.toStdString();
        EXPECT_EQ(layout.hasPosition, c.hasPosition) << c.stored.toStdString();
        EXPECT_EQ(layout.position, c.position) << c.stored.toStdString();
    }
    EXPECT_DOUBLE_EQ(UserConfig::getAvatarLayout("").zoom, 1.0);

    ASSERT_TRUE(userStore().setString(key, "1.000000|12|-4"));
    // Setting the zoom rewrites the first field alone; the position 12|-4 must survive.
    ASSERT_TRUE(UserConfig::setAvatarZoom(1.5));
    EXPECT_EQ(userStore().getString(key), "1.500000|12|-4");
    testing_support::LogCapture log;
    EXPECT_FALSE(UserConfig::setAvatarZoom(0));
    EXPECT_EQ(log.count("setAvatarZoom: 忽略非法 zoom=0.000 agentId=agent"), 1);
    EXPECT_FALSE(UserConfig::setAvatarLayout("agent", {-1.0, {}, false}));
    // Unlike setAvatarLayout, this lower call accepts a bad zoom and writes 1.0 for it. Without a
    // position it writes the zoom alone, so the earlier 12|-4 is gone.
    EXPECT_TRUE(UserConfig::writeAvatarLayout(key, {-1.0, {}, false}));
    EXPECT_EQ(userStore().getString(key), "1.000000");

    EXPECT_DOUBLE_EQ(UserConfig::getAvatarZoomComic("agent"), 1.0);
    ASSERT_TRUE(UserConfig::setAvatarZoomComic(0.75));
    EXPECT_DOUBLE_EQ(UserConfig::getAvatarZoomComic("agent"), 0.75);
}

TEST(UserSettings, PetStyleAndHotkeys)
{
    SignedIn user("keys");
    // Pins the stored number: 2 must go on meaning Live2D, or saved settings would change their
    // style.
    ASSERT_TRUE(userStore().setInt(UserConfig::petStyleKey(), 2));
    EXPECT_EQ(UserConfig::getPetStyle(), UserConfig::PetStyle::Live2D)
        << "no current agent: stored under _";
    EXPECT_TRUE(UserConfig::petStyleKey().endsWith("PetStyle/_"));
    ASSERT_TRUE(UserConfig::setPetStyle(UserConfig::PetStyle::Comic));
    EXPECT_EQ(UserConfig::getPetStyle(), UserConfig::PetStyle::Comic);

    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::VoiceCall), QKeySequence(Qt::Key_F10));
    // An empty sequence is stored as a value of its own. An absent entry gives F10, this one gives
    // no key.
    ASSERT_TRUE(UserConfig::setShortcut(HotkeyId::VoiceCall, QKeySequence()));
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::VoiceCall).isEmpty())
        << "unbound, not the default";
    ASSERT_TRUE(userStore().setString(UserConfig::scopedKey("Hotkey/VoiceCall"), "no such key +"));
    testing_support::LogCapture log;
    // Unreadable text also gives no key, not F10, and is logged.
    EXPECT_TRUE(UserConfig::getShortcut(HotkeyId::VoiceCall).isEmpty());
    EXPECT_EQ(log.count("getShortcut: 配置值无法解析 action_id=3"), 1);
    ASSERT_TRUE(UserConfig::setShortcut(HotkeyId::PressVoice, QKeySequence("Ctrl+Shift+F1")));
    EXPECT_EQ(UserConfig::getShortcut(HotkeyId::PressVoice), QKeySequence("Ctrl+Shift+F1"));
    // This action is refused although a user is signed in and F1 is a valid key.
    EXPECT_FALSE(UserConfig::setShortcut(HotkeyId::ToggleVoiceChange, QKeySequence("F1")));
    EXPECT_EQ(log.count("setShortcut: 非法 action_id=4"), 1);

    // A mouse slot carries an empty key sequence, so its kind must be stored too for the list to
    // compare equal.
    const QList<GameMicKey> keys = {{{}, GameMicKey::Kind::MouseForward},
                                    {QKeySequence("Ctrl+F2"), GameMicKey::Kind::Keyboard}};
    ASSERT_TRUE(UserConfig::setMicKeys("7", keys));
    EXPECT_EQ(UserConfig::getMicKeys("7"), keys);
    EXPECT_TRUE(UserConfig::getMicKeys("8").isEmpty());
}

TEST(GameMicKeyCodec, SyncedStringsKeepEverySlot)
{
    // The separator is the full-width question mark, and n of them make n + 1 slots, so even an
    // empty string gives one empty slot. Unreadable text becomes an empty slot instead of
    // vanishing, which keeps Mouse4 in third place. Mouse names are read in any case and written
    // as "Mouse5".
    const struct {
        std::string synced;
        QList<GameMicKey> keys;
        std::string written;
    } cases[] = {
        {"", {GameMicKey{}}, ""},
        {"？", {GameMicKey{}, GameMicKey{}}, "？"},
        {"mouse5？Ctrl+F2",
         {{{}, GameMicKey::Kind::MouseForward},
          {QKeySequence("Ctrl+F2"), GameMicKey::Kind::Keyboard}},
         "Mouse5？Ctrl+F2"},
        {"F8？not a key ++？MOUSE4",
         {{QKeySequence(Qt::Key_F8), GameMicKey::Kind::Keyboard},
          GameMicKey{},
          {{}, GameMicKey::Kind::MouseBack}},
         "F8？？Mouse4"},
    };
    for (const auto& c : cases) {
        const QList<GameMicKey> keys = lumiaro::fromSyncedString(c.synced);
        EXPECT_EQ(keys, c.keys) << c.synced;
        EXPECT_EQ(lumiaro::toSyncedString(keys), c.written) << c.synced;
    }
    // The flag tells unreadable text from an empty key, as both give an empty result.
    bool ok = true;
    EXPECT_TRUE(GameMicKey::fromString("nonsense key", &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(GameMicKey({}, GameMicKey::Kind::MouseBack).toDisplayString(), "鼠标4");
    EXPECT_EQ(GameMicKey(QKeySequence("Ctrl+Shift+F1"), GameMicKey::Kind::Keyboard).toString(),
              "Ctrl+Shift+F1");
}
