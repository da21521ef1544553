#include "roomscene/RoomSceneService.h"

#include "account/AgentInfoManager.h"
#include "commerce/CommerceService.h"
#include "core/config/QvstConfig.h"
#include "game/BuddyPlayStatus.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using lumiaro::roomscene::RoomSceneService;

namespace {

/// A picture file in a folder of the test's own.
class Pictures {
public:
    QString png(const QString& name, qint64 paddedTo = 0) const
    {
        const QString path = m_folder.filePath(name);
        QImage(8, 8, QImage::Format_ARGB32).save(path, "PNG");
        if (paddedTo > 0) {
            QFile file(path);
            file.open(QIODevice::Append);
            file.write(QByteArray(paddedTo - file.size(), '\0'));
        }
        return QUrl::fromLocalFile(path).toString();
    }
    QString text(const QString& name) const
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("not a picture");
        return QUrl::fromLocalFile(path).toString();
    }

private:
    QTemporaryDir m_folder;
};

QStringList iconFiles(const QString& prefix)
{
    return QDir(RoomSceneService::iconsFolder()).entryList({prefix + "_*"}, QDir::Files);
}

}

TEST(RoomSceneService, TurnsPathsIntoUrlsThatTheSceneCanLoad)
{
    const struct {
        QString path;
        QString url;
    } cases[] = {
        {"", ""},
        {":/Lumiaro/resources/icon_room_chat.png", "qrc:/Lumiaro/resources/icon_room_chat.png"},
        {"qrc:/a.png", "qrc:/a.png"},
        {"https://cdn.example/b.png", "https://cdn.example/b.png"},
        {"http://cdn.example/b.png", "http://cdn.example/b.png"},
        {"file:///tmp/c.png", "file:///tmp/c.png"},
        {"/tmp/d e.png", "file:///tmp/d e.png"},
        {"C:/pics/a.png", "file:///C:/pics/a.png"},
        {"QRC:/x.png", "file:QRC:/x.png"},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(RoomSceneService::toQmlImageUrl(path), url) << path.toStdString();
}

TEST(RoomSceneService, NamesTheFormatsItTakesInOrder)
{
    EXPECT_EQ(RoomSceneService::unsupportedFormatMessage(),
              "不支持的图片格式，请选择 BMP / GIF / JPEG / JPG / PNG / WEBP 文件");
}

TEST(RoomSceneService, RefusesWhatItCannotUseWithTheUsersText)
{
    const Pictures pictures;
    RoomSceneService service;
    QSignalSpy changed(&service, &RoomSceneService::buttonIconChanged);
    const struct {
        QString url;
        QString message;
    } cases[] = {
        {"", "文件路径无效，请重新选择"},
        {QUrl::fromLocalFile("/nowhere/a.png").toString(), "文件路径无效，请重新选择"},
        {pictures.text("a.tiff"), RoomSceneService::unsupportedFormatMessage()},
        {pictures.text("broken.png"), "图片内容无法解析，请更换文件后重试"},
        {pictures.png("big.png", RoomSceneService::kMaxIconBytes + 1),
         "图片不能超过10M，请重新选择"},
    };
    for (const auto& [url, message] : cases)
        EXPECT_EQ(service.uploadButtonImage(RoomSceneService::Chat, url), message)
            << url.toStdString();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(iconFiles("chat").isEmpty());
}

TEST(RoomSceneService, KeepsOnlyTheNewestPictureOfAButton)
{
    const Pictures pictures;
    RoomSceneService service;
    QSignalSpy changed(&service, &RoomSceneService::buttonIconChanged);
    EXPECT_EQ(service.uploadButtonImage(RoomSceneService::Chat,
                                        pictures.png("limit.png", RoomSceneService::kMaxIconBytes)),
              "")
        << "exactly the limit is taken";
    EXPECT_EQ(service.uploadButtonImage(RoomSceneService::Chat, pictures.png("SHOUT.PNG")), "");
    EXPECT_EQ(service.uploadButtonImage(RoomSceneService::Cat, pictures.png("cat.png")), "");

    const QStringList chat = iconFiles("chat");
    ASSERT_EQ(chat.size(), 1);
    EXPECT_TRUE(chat.first().endsWith(".png")) << "the suffix in lower case";
    EXPECT_EQ(iconFiles("cat").size(), 1) << "another button keeps its own";
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.at(1).at(0).value<RoomSceneService::ButtonType>(), RoomSceneService::Chat);
    EXPECT_EQ(changed.at(1).at(1).toString(),
              QUrl::fromLocalFile(RoomSceneService::iconsFolder() + "/" + chat.first()).toString());
}

TEST(RoomSceneService, AnnouncesTheBackgroundAndTheRightsOnlyWhenTheyChange)
{
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    AgentInfoManager agents;
    RoomSceneService service;
    service.setCommerce(&commerce);
    QSignalSpy background(&service, &RoomSceneService::backgroundResolved);
    service.refreshBackground("agent-1", agents);
    service.refreshBackground("agent-1", agents);
    ASSERT_EQ(background.size(), 1);
    EXPECT_TRUE(background.first().first().toString().startsWith("qrc:/Lumiaro/resources/"));

    QSignalSpy rights(&service, &RoomSceneService::userRightsChanged);
    service.refreshUserRights();
    EXPECT_EQ(rights.size(), 0) << "nothing known yet: nobody signed in, no privileges";

    commerce::PrivilegeInfos info;
    info.isVip = true;
    info.vipExpireTimeText = "2026-09-30 23:59:59";
    service.onPrivilegeInfosUpdated(info);
    service.onPrivilegeInfosUpdated(info);
    ASSERT_EQ(rights.size(), 1);
    EXPECT_EQ(rights.first(), (QVariantList{QString(), true, true, "2026-09-30 23:59:59"}));
}

TEST(RoomSceneService, KeepsTuningValuesAndTheDebugSwitchInTheGlobalStore)
{
    RoomSceneService service;
    EXPECT_EQ(service.debugParam("screenZoom", 1.35), 1.35);
    service.setDebugParam("screenZoom", 0.75);
    EXPECT_EQ(service.debugParam("screenZoom", 1.35), 0.75);
    EXPECT_EQ(QvstConfig::instance().globalStore().getDouble("RoomScene/Debug/screenZoom"), 0.75);

    EXPECT_FALSE(service.debugToolsVisible());
    service.setDebugToolsVisible(true);
    EXPECT_TRUE(service.debugToolsVisible());
    EXPECT_TRUE(QvstConfig::instance().globalStore().getBool("RoomScene/DebugToolsEnabled"));
}
