/*
 * Checks which background a skin yields and how the skin in effect for a character is stored, read
 * back and expired. The SkinMedia cases build items with skin() and look at the chosen video and
 * picture, which also depend on the environment in force. The StoredSkin cases sign a user in,
 * clear what was stored, then save through saveCurrentSkin and read through the loading and
 * resolving functions. Both groups work on settings shared by the process, so the state a case
 * needs is set up first.
 */
#include "ForgetSkins.h"
#include "support/session/ServerFixture.h"

#include "account/AgentInfoManager.h"
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "pet/skin/CurrentSkin.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using lumiaro::botskin::SkinItem;
using namespace lumiaro::botskin;

const QString kSecondBuiltin = QStringLiteral("A03a809d63b42845fd1cab955c6942ac7");
const QString kFourthBuiltin = QStringLiteral("Ae83995c4bc19c71aff4602d7a4fc88df");
const QString kOtherAgent = QStringLiteral("A5c71e0b94d2f4a6883be17d60f9a2c45");

// Builds an item with a "home_page" page in its materials. An empty video or picture address
// leaves that entry out altogether, which stands for a skin without it.
SkinItem skin(const char* id, const QString& agent, const char* video, const char* picture,
              bool isDefault = false)
{
    SkinItem item;
    item.material.set_id(id);
    item.material.set_agent_id(agent.toStdString());
    item.material.set_is_default(isDefault);
    auto& page = (*item.material.mutable_materials())["home_page"];
    if (*video)
        (*page.mutable_data())["home_page_video"].set_url(video);
    if (*picture)
        (*page.mutable_data())["home_page_pic"].set_url(picture);
    return item;
}

// Storing the number is followed by a reload, so that the checks after it run under the new
// environment.
void useEnvironment(int stored)
{
    QvstConfig::instance().globalStore().setInt(QString(ConfigKeys::Environment), stored);
    lumiaro::EnvironmentManager::reload();
}

class StoredSkin : public WithServer {
protected:
    // Signing in comes first, because forgetSkins clears the settings and the cached files of the
    // user signed in at that moment.
    StoredSkin()
    {
        signIn();
        test::forgetSkins(kOtherAgent);
    }
};

}

TEST(SkinMedia, VideoAddressesAreJudgedByTheirPathAlone)
{
    // The ending is compared without regard to case and after the query and fragment are cut off:
    // "CLIP.MP4?sig=1#t=3" is a video, "a.png?f=.mp4" is not.
    const struct {
        const char* url;
        bool video;
    } cases[] = {
        {"https://cdn/x/CLIP.MP4?sig=1#t=3", true},
        {"https://cdn/x/a.webm", true},
        {"/local/a.mov", true},
        {"https://cdn/x/a.png?f=.mp4", false},
        {"https://cdn/x/a.mp4.jpg", false},
        {"", false},
    };
    for (const auto& [url, video] : cases)
        EXPECT_EQ(isVideoBackgroundUrl(QString::fromLatin1(url)), video) << url;
}

TEST(SkinMedia, PicturesInTheVideoSlotAndDefaultsOfBuiltinCharacters)
{
    // A still picture in the video slot becomes the picture and wins over the picture slot (b). A
    // default skin of a built-in character gives way to a bundled picture (c, d), while the same
    // character's other skins keep their own (e).
    const QString room2 = QStringLiteral(":/Lumiaro/resources/chat_room_bg_2.png");
    const struct {
        SkinItem item;
        BackgroundMedia media;
    } cases[] = {
        {skin("a", kOtherAgent, "https://c/v.mp4", "https://c/p.jpg"),
         {"https://c/v.mp4", "https://c/p.jpg"}},
        {skin("b", kOtherAgent, "https://c/still.png", "https://c/p.jpg"),
         {"", "https://c/still.png"}},
        {skin("c", kSecondBuiltin, "", "https://c/own.jpg", true), {"", room2}},
        {skin("d", kFourthBuiltin, "", "https://c/own.jpg", true),
         {"", ":/Lumiaro/resources/chat_bg.jpg"}},
        {skin("e", kSecondBuiltin, "", "https://c/own.jpg", false), {"", "https://c/own.jpg"}},
    };
    for (const auto& [item, media] : cases)
        EXPECT_EQ(skinBackgroundMedia(item), media) << item.material.id();
}

TEST(SkinMedia, TheTestEnvironmentKnowsNoBuiltinCharacter)
{
    // In this environment the built-in id has index 0, so even its default skin keeps its own
    // picture. Back in environment 0 the index is 2 again.
    useEnvironment(1);
    AgentInfoManager agents;
    EXPECT_EQ(builtinAgentBackgroundIndex(kSecondBuiltin), 0);
    EXPECT_EQ(skinBackgroundMedia(skin("c", kSecondBuiltin, "", "https://c/own.jpg", true)).second,
              QStringLiteral("https://c/own.jpg"));
    EXPECT_EQ(resolveAgentBackgroundMedia(kOtherAgent, agents).second,
              QStringLiteral(":/Lumiaro/resources/chat_bg.jpg"));
    useEnvironment(0);
    EXPECT_EQ(builtinAgentBackgroundIndex(kSecondBuiltin), 2);
}

TEST_F(StoredSkin, KeepsOnlyTheMaterialAndFillsInTheAgent)
{
    SkinItem item = skin("s1", QString(), "", "https://c/p.jpg");
    // The override is not part of the material, so it is lost on the way through storage and
    // skinImageOf falls back to the page's picture.
    item.image = QStringLiteral("https://elsewhere/override.jpg");
    item.material.set_name("晴空");
    saveCurrentSkin(kOtherAgent, item, 0, 1);

    bool found = false;
    const SkinItem loaded = loadCurrentSkin(kOtherAgent, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(loaded.id(), QStringLiteral("s1"));
    EXPECT_EQ(QString::fromStdString(loaded.material.agent_id()), kOtherAgent);
    EXPECT_TRUE(loaded.image.isEmpty());
    EXPECT_EQ(skinImageOf(loaded), QStringLiteral("https://c/p.jpg"));
    EXPECT_TRUE(hasCurrentSkinMedia(kOtherAgent));
}

TEST_F(StoredSkin, NoExpiryKeepsTheStoredOne)
{
    saveCurrentSkin(kOtherAgent, skin("s1", kOtherAgent, "", "https://c/p.jpg"), 12345, 1);
    // An expiry of 0 replaces the material but leaves both the stored time and its source, so
    // 12345 and 1 survive beside the new skin s2.
    saveCurrentSkin(kOtherAgent, skin("s2", kOtherAgent, "", "https://c/q.jpg"), 0, 2);
    EXPECT_EQ(UserConfig::getSkinExpireMs(kOtherAgent), 12345);
    EXPECT_EQ(UserConfig::getSkinExpireSource(kOtherAgent), 1);
    EXPECT_EQ(loadCurrentSkin(kOtherAgent).id(), QStringLiteral("s2"));
}

TEST_F(StoredSkin, AnExpiredSkinGivesWayToTheCharactersOwnMaterials)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    AgentInfoManager agents;
    saveCurrentSkin(kOtherAgent, skin("s1", kOtherAgent, "", "https://c/skin.jpg"), now + 60'000,
                    1);
    EXPECT_EQ(resolveAgentBackgroundMedia(kOtherAgent, agents).second,
              QStringLiteral("https://c/skin.jpg"));
    // Moving just the stored end into the past is enough: the material is still there, but
    // resolving passes over it.
    UserConfig::setSkinExpireMs(kOtherAgent, now - 1);
    EXPECT_NE(resolveAgentBackgroundMedia(kOtherAgent, agents).second,
              QStringLiteral("https://c/skin.jpg"));
}

TEST_F(StoredSkin, AnUnreadableRecordCountsAsAbsent)
{
    // These bytes do not parse as a material. Starting found at true shows that the call itself
    // sets it to false.
    UserConfig::setSkinMaterialBytes(kOtherAgent, QByteArray("\xff\xff\xff\xff", 4));
    bool found = true;
    EXPECT_TRUE(loadCurrentSkin(kOtherAgent, &found).id().isEmpty());
    EXPECT_FALSE(found);
    EXPECT_FALSE(hasCurrentSkinMedia(kOtherAgent));
}

TEST_F(StoredSkin, NothingIsStoredWithoutASignedInUser)
{
    // The fixture has already signed in, so the user has to be signed out before the save is
    // tried.
    signOut();
    saveCurrentSkin(kOtherAgent, skin("s1", kOtherAgent, "", "https://c/p.jpg"), 99, 1);
    EXPECT_FALSE(hasCurrentSkinMedia(kOtherAgent));
    EXPECT_EQ(UserConfig::getSkinExpireMs(kOtherAgent), 0);
}
