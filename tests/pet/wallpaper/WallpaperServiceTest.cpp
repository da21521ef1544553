#include "pet/skin/SkinItem.h"
#include "pet/views/DesktopWallpaperWindows.h"
#include "pet/wallpaper/DesktopWallpaperService.h"
#include "pet/wallpaper/SkinWallpaperHelper.h"
#include "pet/wallpaper/WallpaperSkin.h"
#include "pet/wallpaper/WallpaperWindowOpener.h"
#include "platform/desktop/DesktopLayer.h"
#include "platform/desktop/Wallpaper.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <optional>
#include <utility>

#include <signal.h>

namespace {

/// Names the desktop as one without a known wallpaper setting for one case, then puts the
/// process's own name back.
class UnknownDesktop {
public:
    UnknownDesktop()
        : m_saved(qgetenv("XDG_CURRENT_DESKTOP"))
    {
        qputenv("XDG_CURRENT_DESKTOP", "openbox");
    }
    ~UnknownDesktop()
    {
        if (m_saved.isNull())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", m_saved);
    }
    UnknownDesktop(const UnknownDesktop&) = delete;
    UnknownDesktop& operator=(const UnknownDesktop&) = delete;

private:
    QByteArray m_saved;
};

/// A file named as a video that no player can open.
bool writeUnplayableVideo(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(64 * 1024, '\x5a')) == 64 * 1024;
}

using lumiaro::botskin::DesktopWallpaperService;
using lumiaro::botskin::DesktopWallpaperWindows;
using lumiaro::botskin::SkinItem;
using lumiaro::botskin::SkinWallpaperHelper;
using lumiaro::botskin::WallpaperSkin;
using lumiaro::botskin::WallpaperVideoWindow;
using lumiaro::botskin::WallpaperWindowOpener;
using platform::WindowHandle;
using test::waitUntil;

const QString kClip = QStringLiteral(VIDEO_CLIPS "/countdown.mp4");

/// A file manager's icon view on the desktop, in a process of its own.
class IconView {
public:
    IconView()
    {
        m_process.start(QStringLiteral(DESKTOP_ICON_VIEW), QStringList());
        m_process.waitForReadyRead(30000);
        m_handle = static_cast<WindowHandle>(m_process.readLine().trimmed().toULongLong());
        waitUntil([&] { return platform::desktopTree().iconView == m_handle; });
    }
    ~IconView()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    WindowHandle handle() const { return m_handle; }

private:
    QProcess m_process;
    WindowHandle m_handle = WindowHandle::none;
};

struct Outcome {
    std::optional<std::pair<bool, QString>> result;
    int calls = 0;

    DesktopWallpaperService::Done callback()
    {
        return [this](bool ok, const QString& message) {
            result.emplace(ok, message);
            ++calls;
        };
    }
};

/// The program's own video windows, living longer than every service a case makes.
class DesktopWallpaper : public testing::Test {
protected:
    DesktopWallpaperWindows windows;
};

WindowHandle videoWindow(const DesktopWallpaperService& service)
{
    return service.videoHost() ? platform::windowHandle(*service.videoHost()) : WindowHandle::none;
}

TEST_F(DesktopWallpaper, VideoWindowLiesBelowTheIconsAndLetsClicksThrough)
{
    IconView icons;
    ASSERT_NE(icons.handle(), WindowHandle::none);
    DesktopWallpaperService service(&windows);
    Outcome outcome;
    service.applySkin({QStringLiteral("skin-1"), kClip, {}}, outcome.callback());

    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(*outcome.result, std::make_pair(true, QStringLiteral("已设为桌面壁纸")));
    EXPECT_EQ(service.videoState(), DesktopWallpaperService::Playing);
    QWindow* host = service.videoHost();
    ASSERT_NE(host, nullptr);
    const platform::EmbeddedWindowState state =
        platform::embeddedWindowState(*host, platform::desktopTree().desktop);
    EXPECT_TRUE(state.partOfDesktop);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.geometry.size(), host->screen()->geometry().size() * host->devicePixelRatio());
    EXPECT_TRUE(platform::inputRegion(*host).isEmpty());
    EXPECT_TRUE(
        waitUntil([&] { return platform::isStackedBelow(videoWindow(service), icons.handle()); }));
    if (const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QTest::qWait(500); // Pictures only: time for the video's frames to reach the desktop.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder)
                                                             + "/desktop_video_wallpaper.png");
    }

    // The same video again is already playing: set at once, nothing restarted.
    Outcome again;
    service.applySkin({QStringLiteral("skin-1"), kClip, {}}, again.callback());
    ASSERT_TRUE(again.result.has_value());
    EXPECT_TRUE(again.result->first);
    EXPECT_EQ(service.videoHost(), host);
}

/// The program's windows for the first video window, and none after it.
class OneVideoWindowOnly : public WallpaperWindowOpener {
public:
    explicit OneVideoWindowOnly(WallpaperWindowOpener& windows)
        : m_windows(windows)
    {
    }
    WallpaperVideoWindow* openVideoWindow() override
    {
        return std::exchange(m_opened, true) ? nullptr : m_windows.openVideoWindow();
    }
    void closeVideoWindow(WallpaperVideoWindow& window) override
    {
        m_windows.closeVideoWindow(window);
    }

private:
    WallpaperWindowOpener& m_windows;
    bool m_opened = false;
};

TEST_F(DesktopWallpaper, AVideoWindowLostWithNoNewOneToBeMadeIsToldAndLeavesNothingBehind)
{
    OneVideoWindowOnly once(windows);
    DesktopWallpaperService service(&once);
    Outcome outcome;
    service.applySkin({QStringLiteral("skin-1"), kClip, {}}, outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    ASSERT_TRUE(outcome.result->first);
    QWindow* host = service.videoHost();
    ASSERT_NE(host, nullptr);

    // The desktop took the window away; its rebuild finds no window to make.
    testing_support::LogCapture log;
    host->destroy();
    EXPECT_TRUE(waitUntil(
        [&] { return log.count("rebuild video host failed: 创建动态壁纸窗口失败") == 1; }));
    EXPECT_EQ(service.videoHost(), nullptr);
}

TEST_F(DesktopWallpaper, ANewIconViewAfterADesktopRestartStaysAboveTheVideo)
{
    DesktopWallpaperService service(&windows);
    Outcome outcome;
    std::optional<IconView> icons(std::in_place);
    service.applySkin({QStringLiteral("skin-1"), kClip, {}}, outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    ASSERT_TRUE(outcome.result->first);

    icons.reset();
    icons.emplace();
    ASSERT_TRUE(waitUntil([&] {
        return platform::isStackedBelow(videoWindow(service), icons->handle());
    })) << "the host check did not put the video window below the new icon view";
    EXPECT_TRUE(platform::inputRegion(*service.videoHost()).isEmpty());
}

TEST_F(DesktopWallpaper, TheVideoWindowIsEmbeddedBeforeTheWindowManagerGetsToShowIt)
{
    // A busy desktop: the window manager has not yet acted on the request to show the video
    // window when the service checks it.
    const pid_t windowManager = qEnvironmentVariableIntValue("LUMIARO_WINDOW_MANAGER_PID");
    ASSERT_GT(windowManager, 0) << "the private desktop names its window manager";
    DesktopWallpaperService service(&windows);
    Outcome outcome;
    ASSERT_EQ(::kill(windowManager, SIGSTOP), 0);
    service.applySkin({QStringLiteral("skin-1"), kClip, {}}, outcome.callback());
    ::kill(windowManager, SIGCONT);

    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(*outcome.result, std::make_pair(true, QStringLiteral("已设为桌面壁纸")));
}

TEST_F(DesktopWallpaper, OnlyTheLastOfTwoRequestsIsAnswered)
{
    DesktopWallpaperService service(&windows);
    Outcome first;
    Outcome second;
    service.applySkin({QStringLiteral("a"), kClip, {}}, first.callback());
    service.applySkin({QStringLiteral("b"), kClip + QStringLiteral("?copy.mp4"), {}},
                      second.callback());
    ASSERT_TRUE(waitUntil([&] { return second.result.has_value(); }));
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(DesktopWallpaper, AVideoThatCannotPlayFallsBackToThePictureOrFails)
{
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("broken.mp4"));
    ASSERT_TRUE(writeUnplayableVideo(broken));

    const struct {
        QString image;
        std::pair<bool, QString> expected;
    } cases[] = {
        {{}, {false, QStringLiteral("动态壁纸设置失败")}},
        // A built-in picture cannot be downloaded, so the static fallback fails as well.
        {QStringLiteral(":/Lumiaro/resources/none.png"), {false, QStringLiteral("背景图加载失败")}},
    };
    for (const auto& [image, expected] : cases) {
        DesktopWallpaperService service(&windows);
        Outcome outcome;
        service.applySkin({QStringLiteral("s"), broken, image, image}, outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
        EXPECT_EQ(*outcome.result, expected);
        EXPECT_EQ(service.videoHost(), nullptr);
        EXPECT_EQ(service.videoState(), DesktopWallpaperService::Idle);
    }
}

TEST_F(DesktopWallpaper, PictureSkinsStopTheVideoAndReportWhatIsMissing)
{
    DesktopWallpaperService service(&windows);
    Outcome video;
    service.applySkin({QStringLiteral("v"), kClip, {}}, video.callback());
    ASSERT_TRUE(waitUntil([&] { return video.result.has_value(); }));
    ASSERT_NE(service.videoHost(), nullptr);

    const struct {
        WallpaperSkin skin;
        QString message;
    } cases[] = {
        {{QStringLiteral("p"), {}, {}}, QStringLiteral("该皮肤暂无可用背景图")},
        // A picture address as the video is no video: the static way.
        {{QStringLiteral("p"), QStringLiteral("https://cdn/skin.png"), {}},
         QStringLiteral("该皮肤暂无可用背景图")},
        {{QStringLiteral("p"), {}, QStringLiteral(":/Lumiaro/resources/skin.png")},
         QStringLiteral("背景图加载失败")},
    };
    for (const auto& [skin, message] : cases) {
        Outcome outcome;
        service.applySkin(skin, outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
        EXPECT_EQ(*outcome.result, std::make_pair(false, message));
        EXPECT_EQ(service.videoHost(), nullptr);
    }
}

TEST_F(DesktopWallpaper, ASkinAsTheServerListsItShowsTheMediaOfItsHomePage)
{
    // The server's skins carry their video and picture in their materials only.
    auto listed = [](const QString& video, const QString& picture) {
        SkinItem item;
        item.material.set_id("skin-listed");
        auto& page = (*item.material.mutable_materials())["home_page"];
        (*page.mutable_data())["home_page_video"].set_url(video.toStdString());
        (*page.mutable_data())["home_page_pic"].set_url(picture.toStdString());
        return item;
    };
    const struct {
        SkinItem item;
        std::pair<bool, QString> expected;
        bool video;
    } cases[] = {
        {listed(kClip, {}), {true, QStringLiteral("已设为桌面壁纸")}, true},
        // The picture is looked for, and a built-in one cannot be downloaded.
        {listed({}, QStringLiteral(":/Lumiaro/resources/none.png")),
         {false, QStringLiteral("背景图加载失败")},
         false},
    };
    for (const auto& [item, expected, video] : cases) {
        DesktopWallpaperService service(&windows);
        Outcome outcome;
        service.applySkin(lumiaro::botskin::wallpaperSkinOf(item), outcome.callback());
        ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
        EXPECT_EQ(*outcome.result, expected);
        EXPECT_EQ(service.videoHost() != nullptr, video);
    }
}

TEST(StaticWallpaper, OnlyPictureSignaturesCount)
{
    QTemporaryDir folder;
    const struct {
        QByteArray head;
        bool image;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(24, 0), true},
        {QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(20, 0), true},
        {QByteArray("GIF89a") + QByteArray(20, 0), true},
        {QByteArray("BM") + QByteArray(20, 0), true},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), true},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), false},
        {QByteArray("<!DOCTYPE html><html>"), false},
        {QByteArray("\x89PNG\r\n\x1A\n", 8) + "ab", false},
    };
    for (const auto& [head, image] : cases) {
        const QString path = folder.filePath(QStringLiteral("f"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        file.close();
        EXPECT_EQ(SkinWallpaperHelper::hasImageSignature(path), image) << head.toHex().data();
    }
    EXPECT_FALSE(SkinWallpaperHelper::hasImageSignature(folder.filePath(QStringLiteral("none"))));
}

TEST(StaticWallpaper, ADesktopWithoutAKnownSettingSaysSo)
{
    const UnknownDesktop desktop;
    const platform::WallpaperChange change =
        platform::setDesktopWallpaper(QStringLiteral("/x.png"));
    EXPECT_EQ(change.outcome, platform::WallpaperChange::Outcome::NotSupported);
    EXPECT_TRUE(change.detail.contains(QStringLiteral("openbox")));
}

}

namespace {

QUrl hostFile(test::LocalServer& server, const QString& name, const QByteArray& bytes,
              const QTemporaryDir& folder)
{
    QFile file(folder.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return QUrl(server.control("host_file", {{"name", name}, {"source", file.fileName()}})["url"]
                    .toString());
}

}

TEST_F(DesktopWallpaper, ABuiltInCharactersDefaultSkinFallsBackToItsOwnHomePagePicture)
{
    // The chat page shows a built-in character's default skin on the built-in background, a
    // resource no download can fetch; a video that cannot play falls back to the skin's picture.
    const UnknownDesktop desktop;
    test::LocalServer server;
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("broken.mp4"));
    ASSERT_TRUE(writeUnplayableVideo(broken));
    const QUrl picture = hostFile(server, QStringLiteral("home.png"),
                                  QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(64, 0), folder);
    SkinItem item;
    item.material.set_id("skin-default");
    item.material.set_agent_id("A03a809d63b42845fd1cab955c6942ac7");
    item.material.set_is_default(true);
    auto& page = (*item.material.mutable_materials())["home_page"];
    (*page.mutable_data())["home_page_video"].set_url(broken.toStdString());
    (*page.mutable_data())["home_page_pic"].set_url(picture.toString().toStdString());

    testing_support::LogCapture log;
    DesktopWallpaperService service(&windows);
    Outcome outcome;
    service.applySkin(lumiaro::botskin::wallpaperSkinOf(item), outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    // The picture was fetched and handed to the desktop, which here knows no wallpaper setting.
    EXPECT_EQ(*outcome.result, std::make_pair(false, QStringLiteral("当前桌面不支持设置壁纸")));
    EXPECT_EQ(log.count("SkinWallpaperHelper 原文件就绪"), 1);
    EXPECT_EQ(service.videoHost(), nullptr);
}

TEST(StaticWallpaper, AnErrorPageIsNoPictureAndACancelledJobNeverAnswers)
{
    test::LocalServer server;
    QTemporaryDir folder;
    const QUrl page = hostFile(server, QStringLiteral("oops.jpg"),
                               "<!doctype html><html><body>502 Bad Gateway</body></html>", folder);
    SkinWallpaperHelper helper;
    Outcome outcome;
    helper.applyToDesktop({QStringLiteral("s"), {}, page.toString()}, outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(*outcome.result, std::make_pair(false, QStringLiteral("背景图内容异常")));

    // The error page is not kept as that address's picture: once the server is well again, the
    // next try fetches the real one and hands it to the desktop.
    {
        const UnknownDesktop desktop;
        hostFile(server, QStringLiteral("oops.jpg"),
                 QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(64, 0), folder);
        SkinWallpaperHelper again;
        Outcome retried;
        again.applyToDesktop({QStringLiteral("s"), {}, page.toString()}, retried.callback());
        ASSERT_TRUE(waitUntil([&] { return retried.result.has_value(); }));
        EXPECT_EQ(*retried.result, std::make_pair(false, QStringLiteral("当前桌面不支持设置壁纸")));
    }

    // A newer request cancelled this one while its picture was on its way: the picture still
    // lands in the cache, but nothing is set and nobody is answered.
    const QUrl picture = hostFile(server, QStringLiteral("pic.png"),
                                  QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(64, 0), folder);
    testing_support::LogCapture log;
    SkinWallpaperHelper cancelled;
    Outcome never;
    cancelled.applyToDesktop({QStringLiteral("s"), {}, picture.toString()}, never.callback());
    cancelled.cancel();
    ASSERT_TRUE(waitUntil([&] { return log.count("任务已取消/析构, 跳过 SPI") == 1; }));
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(never.calls, 0);
    EXPECT_EQ(log.count("DesktopWallpaperHelper: 设置桌面皮肤"), 0);
}
