/*
 * Runs the offer of the game's skills against a throwaway game folder, from the check of the game
 * id to the click that installs the mod, and tests the wrapping of long paths by itself. The
 * fixture creates the folder, points the shared game locator at it and shows a host window. Offers
 * then go through `GameSkillsLauncher::Show`, which returns the popup or null. Results are read
 * from the popup, the current toast and the captured log.
 */
#include "chat/mainpage/play/GameSkillsPopup.h"
#include "game/pbz/PbzModInstaller.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include "support/LogCapture.h"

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
        // An empty file is enough for the game to be found here; the temporary QFile closes it at
        // the end of the statement.
        QFile(exe).open(QIODevice::WriteOnly);
        setPbzGameLocator(
            [root = root.path(), exe] { return std::optional<PbzGameLocation>({root, exe}); });
        host.resize(1280, 720);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // The locator outlives the fixture, so it is cleared before `root` deletes the folder it
    // points to.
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

    // Blanks around the id do not stop it from matching.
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
    // With the mod already installed this click logs nothing, so the count below stays at one.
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
    // The popup is still open, so the second call returns the same one, switched to the passive
    // form, instead of stacking another over it.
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
    // Wrapping may only insert breaks: with them removed, the path must come back unchanged.
    EXPECT_EQ(wrapped.split('\n').join(QString()), path);
    EXPECT_GT(wrapped.count('\n'), 0);
    for (const QString& line : wrapped.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    // At a width of 1 no piece fits, yet names are not cut: the six slashes give six breaks and
    // seven lines.
    EXPECT_EQ(wrapPathAtSeparators(path, metrics, 1), QString(path).replace("/", "/\n"));
    EXPECT_EQ(wrapPathAtSeparators(path, metrics, 10000), path);
}
