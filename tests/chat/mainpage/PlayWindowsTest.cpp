#include "chat/mainpage/play/GameSkillsPopup.h"
#include "chat/mainpage/play/GameStrategyWidget.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/pbz/PbzModInstaller.h"
#include "ui/imagekit/ImageView.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

/// A game folder as the installed-game lookup finds it, and a host window over which to offer it.
class SkillsOffer : public testing::Test {
protected:
    SkillsOffer()
    {
        pluginDir = root.filePath("Binaries/Win64");
        QDir().mkpath(pluginDir);
        const QString exe = pluginDir + "/PBZ-Win64-Shipping.exe";
        QFile(exe).open(QIODevice::WriteOnly);
        setPbzGameLocator(
            [root = root.path(), exe] { return std::optional<PbzGameLocation>({root, exe}); });
        host.resize(1280, 720);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    ~SkillsOffer() override { setPbzGameLocator({}); }

    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    QTemporaryDir root;
    QString pluginDir;
    QWidget host;
};

}

TEST_F(SkillsOffer, IsOfferedForTheGameAloneUntilTheShippedModIsInstalled)
{
    testing_support::LogCapture log;
    EXPECT_EQ(GameSkillsLauncher::Show(&host, "3", true), nullptr);
    EXPECT_EQ(log.count("跳过展示: 当前 game_id=\"3\"，本弹窗仅匹配 5"), 1);

    GameSkillsPopup* popup = GameSkillsLauncher::Show(&host, " 5 ", true);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(GameSkillsPopup::isOpenIn(&host));
    EXPECT_FALSE(popup->hint());
    EXPECT_EQ(popup->installPath(), QDir::toNativeSeparators(pluginDir));
    EXPECT_TRUE(popup->geometry() == host.rect());

    click(popup->installButton());
    EXPECT_TRUE(popup->installed());
    EXPECT_EQ(popup->installButton()->text(), "已安装");
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "技能插件已安装，进入游戏自动生效");
    EXPECT_TRUE(isPbzPluginCurrent(pluginDir));
    click(popup->installButton());
    EXPECT_EQ(log.count("「一键安装」点击"), 1);

    EXPECT_EQ(GameSkillsLauncher::Show(&host, "5", false), nullptr);
    EXPECT_EQ(log.count("PBZ 插件与内置版本一致，跳过技能弹窗"), 1);
}

TEST_F(SkillsOffer, APassiveOfferAsksToLeaveTheGameFirstInATallerCard)
{
    GameSkillsPopup* active = GameSkillsLauncher::Show(&host, "5", true);
    ASSERT_NE(active, nullptr);
    const int activeHeight = active->card()->height();
    GameSkillsPopup* passive = GameSkillsLauncher::Show(&host, "5", false);
    EXPECT_EQ(passive, active);
    EXPECT_TRUE(passive->hint());
    EXPECT_EQ(passive->card()->height() - activeHeight, DesignScale::scaled(45, passive));
    EXPECT_EQ(host.findChildren<GameSkillsPopup*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(SkillsOffer, AMissingGameStillShowsTheOfferAndTheClickSaysWhy)
{
    setPbzGameLocator({});
    GameSkillsPopup* popup = GameSkillsLauncher::Show(&host, "5", true);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pathLabel()->text(), "安装路径：");
    click(popup->installButton());
    EXPECT_FALSE(popup->installed());
    EXPECT_EQ(popup->installButton()->text(), "一键安装");
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "未找到游戏安装目录");
}

TEST(SkillsPath, BreaksAfterSeparatorsSoThatEachLineFits)
{
    const QFontMetrics metrics(QFont("Noto Sans CJK SC", 18));
    const QString path = "D:/SteamLibrary/steamapps/common/PhantomBladeZero/Binaries/Win64";
    const int width = metrics.horizontalAdvance("D:/SteamLibrary/steamapps/common/");
    const QString wrapped = wrapPathAtSeparators(path, metrics, width);
    EXPECT_EQ(wrapped.split('\n').join(QString()), path);
    EXPECT_GT(wrapped.count('\n'), 0);
    for (const QString& line : wrapped.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    EXPECT_EQ(wrapPathAtSeparators(path, metrics, 1), QString(path).replace("/", "/\n"));
    EXPECT_EQ(wrapPathAtSeparators(path, metrics, 10000), path);
}

namespace {

QUrl clip()
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat/clip.mp4").string()));
}

QUrl picture()
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat/clip.jpg").string()));
}

}

TEST(StrategyWindow, Is700By400AboveEverythingAndOutOfTheTaskbarOnAFullHdScreen)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(700, 400));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(test::waitUntil(
        [&] { return window.geometry().bottomRight() == area.bottomRight() - QPoint(16, 16); }));
}

TEST(StrategyWindow, KeepsTheStoredSizeAndOpensAboveTheBall)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.applyPreferredWidth(2000);
    window.setAnchor(QRect(300, 900, 80, 80), 10);
    QSignalSpy sizes(&window, &GameStrategyWidget::sizeSaved);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(840, 480));
    EXPECT_TRUE(test::waitUntil([&] { return window.pos() == QPoint(300, 900 - 480 - 10); }))
        << window.x() << "," << window.y();
    window.close();
    ASSERT_GE(sizes.count(), 1);
    EXPECT_EQ(sizes.last().at(0).toSize(), QSize(840, 480));
    EXPECT_EQ(strategySizeForWidth(100, {490, 280}, {840, 480}), QSize(490, 280));
}

TEST(StrategyWindow, ShowsAnImageAndAFailureThatRetriesOnClick)
{
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy loaded(&window, &GameStrategyWidget::imageLoaded);
    QSignalSpy errors(&window, &GameStrategyWidget::errorOccurred);

    EXPECT_TRUE(window.showImage(picture()));
    EXPECT_TRUE(window.showImage(picture()));
    EXPECT_EQ(log.count("Image request already loading, reuse request="), 1);
    ASSERT_TRUE(test::waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(window.contentType(), GameStrategyWidget::Image);
    // The picture follows the window's size.
    auto* view = window.findChild<ImageView*>("videoPlayerImageLayer");
    ASSERT_NE(view, nullptr);
    QSignalSpy reloaded(view, &ImageView::loadFinished);
    window.resize(840, 480);
    EXPECT_TRUE(test::waitUntil([&] { return !reloaded.isEmpty(); }));

    const QUrl missing = QUrl::fromLocalFile(QDir::temp().filePath("no-such-strategy.png"));
    window.showImage(missing);
    ASSERT_TRUE(test::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(window.contentType(), GameStrategyWidget::Empty);
    EXPECT_TRUE(window.errorLabel()->isVisible());
    EXPECT_EQ(window.errorLabel()->text(), "视频/图片加载失败，点击重试");
    QTest::mouseClick(window.errorLabel(), Qt::LeftButton);
    EXPECT_EQ(log.count("重试加载内容: type=2"), 1);
}

TEST(StrategyWindow, ClosesThreeSecondsAfterAVideoPlayedToItsEnd)
{
    lumiaro::buddy::BuddyPlayStatus play;
    auto* window = new GameStrategyWidget(play.media());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GameStrategyWidget> alive = window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(window->playVideo(clip()));
    EXPECT_EQ(window->contentType(), GameStrategyWidget::Video);
    ASSERT_TRUE(test::waitUntil([&] { return !alive; }, std::chrono::seconds(15)));
}

TEST(StrategyWindow, TheSwitchTurnsAutomaticOpeningOff)
{
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(play.media().autoInvoke());
    window.autoWakeCheck()->click();
    EXPECT_FALSE(play.media().autoInvoke());
    EXPECT_FALSE(window.autoWakeCheck()->isChecked());
}
