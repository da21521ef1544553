/*
 * Exercises the autostart entry and two settings pages, following a change from its switch or
 * label to the stored config, the request on the server's record or the hook of the host. Apart
 * from the autostart case, the cases share a fixture that signs in and owns a FakeSettingsHost, on
 * which they build their pages. Profile changes and downloads finish on the event loop, so cases
 * wait for a condition or a recorded request. Where nothing should happen, they let a fixed time
 * pass and then look.
 */
#include "FakeSettingsHost.h"

#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "core/config/UserConfig.h"
#include "download/remote/TidewireConfig.h"
#include "net/UserSession.h"
#include "platform/AutoStart.h"
#include "platform/Shortcuts.h"
#include "proto/e_proxy.pb.h"
#include "settings/pages/AutoStartUtils.h"
#include "settings/pages/SettingsBuddyPlayPage.h"
#include "settings/pages/SettingsCommonPage.h"
#include "settings/widgets/SettingsButtonItem.h"
#include "settings/widgets/SettingsToggleItem.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

/// Takes the addresses that the pages hand to the desktop's browser.
class BrowserSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, and keep this name, because QDesktopServices calls its handler by the
    // method name it was registered with.
    void open(const QUrl& url) { opened.append(url); }
};

using lumiaro::SettingsBuddyPlayPage;
using lumiaro::SettingsCommonPage;
using nexo::qz::e_proxy::SetUserSettingInfoReq;

// The name under which the entry is looked up; it must equal the one that AutoStartUtils writes,
// or the case would inspect a different entry.
constexpr std::string_view kEntry = "Lumiaro";

/// An installation: the launcher in its root, which leaves a mark when it runs, and a version.
struct Installation {
    Installation()
    {
        // The space in the folder name checks that the path comes back whole from the entry, both
        // when it is read and when it is started.
        root = folder.path() + QStringLiteral("/My Programs");
        QDir().mkpath(root + "/0.1.8");
        launcher = root + "/LumiaroLauncher";
        QFile script(launcher);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The launcher only creates the mark file, so the existence of that file proves that it
        // ran. The quotes keep a path with spaces in one piece.
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(mark()).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString mark() const { return folder.path() + "/started"; }

    QTemporaryDir folder;
    QString root;
    QString launcher;
};

/// A square of one colour that the case's server hosts as `name`; its address.
QString hostPicture(test::LocalServer& server, const QTemporaryDir& folder, const QString& name,
                    Qt::GlobalColor colour)
{
    // PNG keeps colours exactly, so the middle pixel can later be compared with a fixed colour
    // name.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = folder.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return server.control("host_file", {{"name", name}, {"source", path}})["url"].toString();
}

/// Saves the signed-in user's profile as `edit` changes it, as another screen would.
void saveProfile(const std::function<void(UserSession::UserInfo&)>& edit)
{
    UserSession::UserInfo info = UserSession::instance().userInfo();
    edit(info);
    bool saved = false;
    // The error callback is empty, so a refused save leaves the flag unset and fails the wait,
    // unlike a save that succeeded.
    UserSession::instance().submitUserInfo(info, [&saved] { saved = true; }, {});
    ASSERT_TRUE(test::waitUntil([&saved] { return saved; }));
}

void saveAvatar(const QString& url)
{
    saveProfile([&url](UserSession::UserInfo& info) { info.set_avatar(url.toStdString()); });
}

/// The colour in the middle of what the label shows; empty without a picture.
std::string middleColour(const QLabel* label)
{
    // Read in the middle because the avatar's corners are rounded off. The name has the form
    // #rrggbb, so Qt::green reads as #00ff00.
    const QImage shown = label->pixmap().toImage();
    return shown.isNull() ? std::string()
                          : shown.pixelColor(shown.rect().center()).name().toStdString();
}

class GeneralPage : public WithServer {
protected:
    void SetUp() override { signIn(); }
    /// The demo user's switches as every case finds them.
    void TearDown() override
    {
        UserConfig::setAutoPlayTts(false);
        UserConfig::setAutoGameModeEnabled(true);
        UserConfig::setScreenRecordStatus(0);
    }

    FakeSettingsHost host;
};

}

TEST(AutoStart, TheEntryNamesTheLauncherNotTheVersionFolder)
{
    Installation installed;
    // From the version folder the launcher is found one level up, and from the root right beside
    // the program. The temporary folder above the root has none in reach, which gives an empty
    // path.
    EXPECT_EQ(AutoStartUtils::launcherFor((installed.root + "/0.1.8").toStdString()),
              installed.launcher);
    EXPECT_EQ(AutoStartUtils::launcherFor(installed.root.toStdString()), installed.launcher)
        << "a development build keeps the launcher beside the program";
    EXPECT_TRUE(AutoStartUtils::launcherFor(installed.folder.path().toStdString()).isEmpty());

    ASSERT_TRUE(AutoStartUtils::enableFor(installed.launcher));
    EXPECT_TRUE(AutoStartUtils::isEnabled());
    const std::filesystem::path entry = platform::autostart::entryFile(kEntry);
    EXPECT_EQ(entry.parent_path().filename(), "autostart");
    EXPECT_EQ(platform::shortcuts::target(entry).string(), installed.launcher.toStdString());

    // The desktop starts what the entry names.
    ASSERT_TRUE(QProcess::startDetached(
        QString::fromStdString(platform::autostart::program(kEntry).string()), {}));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(installed.mark()); }));

    ASSERT_TRUE(AutoStartUtils::setEnabled(false));
    EXPECT_FALSE(AutoStartUtils::isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Without a launcher there is nothing to enable, and the call says so with false.
    EXPECT_FALSE(AutoStartUtils::enableFor({}));
}

TEST_F(GeneralPage, ReadingAloudIsStoredUploadedAndKeptForTheNextSession)
{
    {
        // The inner scope ends this page before the sign-out, so the second page can get its state
        // only from what was stored.
        SettingsCommonPage page{host};
        EXPECT_FALSE(page.autoPlayTtsSwitch()->isChecked());
        // Emitting the signal runs the page's handler but does not move the switch itself, so the
        // checks look at the store and the request.
        emit page.autoPlayTtsSwitch()->toggled(true);
        EXPECT_TRUE(UserConfig::isAutoPlayTts());
        const auto request =
            server.waitFor("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
        EXPECT_TRUE(request.setting_info().chat_setting().auto_play_tts());
    }
    signOut();
    signIn();
    SettingsCommonPage page{host};
    EXPECT_TRUE(page.autoPlayTtsSwitch()->isChecked());
}

TEST_F(GeneralPage, AnAvatarThatArrivesAfterANewerOneIsDropped)
{
    QTemporaryDir folder;
    // Makes the server stall in the middle of older.png until resume_file. It has to be scripted
    // before the page asks for the picture, or the download would simply finish.
    server.control("script_file", {{"name", "older.png"},
                                   {"steps", QJsonArray{QJsonObject{{"stall_after", 10}}}}});
    const QString older = hostPicture(server, folder, "older.png", Qt::red);
    const QString newer = hostPicture(server, folder, "newer.png", Qt::green);
    SettingsCommonPage page{host};

    saveAvatar(older);
    saveAvatar(newer);
    ASSERT_TRUE(test::waitUntil([&] { return middleColour(page.avatarLabel()) == "#00ff00"; }));

    // The older download ends last; a request of the same picture joins it and learns when.
    ImageRequest same = ImageRequest::fromSource(older);
    // The request repeats the form in which the page shows its avatar, a square of 45 with a
    // radius of 22.5, half its side, which makes a circle. If the page's size changes, these
    // values have to follow for the two requests to stay the same.
    same.targetSize = {45, 45};
    same.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
    same.cornerRadius = 22.5;
    same.devicePixelRatio = page.devicePixelRatioF() > 0 ? page.devicePixelRatioF() : 1.0;
    bool ended = false;
    QPixmap late;
    loadPixmap(same, &page, [&](const QPixmap& pixmap, const ImageResult&) {
        late = pixmap;
        ended = true;
    });
    server.control("resume_file", {{"name", "older.png"}});
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // Proves that the older picture really arrived. Had its download failed, the label would be
    // green without anything having been dropped.
    ASSERT_FALSE(late.isNull());
    EXPECT_EQ(middleColour(page.avatarLabel()), "#00ff00");
}

TEST_F(GeneralPage, ANicknameThatLooksLikeMarkupIsShownAsTyped)
{
    // The name lives on the server beyond this case, so it is kept here and put back at the end.
    const std::string before = UserSession::instance().userInfo().name();
    SettingsCommonPage page{host};
    const QString typed = QStringLiteral("<Big Boss>");
    saveProfile([&typed](UserSession::UserInfo& info) { info.set_name(typed.toStdString()); });
    const QLabel* nickname = page.nicknameLabel();
    ASSERT_TRUE(test::waitUntil([&] { return nickname->text() == typed; }));
    // text() returns the typed characters whether or not the label treats them as markup, so only
    // the width tells how they are drawn.
    EXPECT_GE(nickname->sizeHint().width(),
              QFontMetrics(nickname->font()).horizontalAdvance(QStringLiteral("Big Boss")))
        << "read as a tag, the name would take no room at all";
    saveProfile([&before](UserSession::UserInfo& info) { info.set_name(before); });
}

TEST_F(GeneralPage, ThePetSwitchGoesThroughTheFloatWindowAndFollowsIt)
{
    SettingsCommonPage page{host};
    emit page.floatBallSwitch()->toggled(true);
    EXPECT_EQ(host.floatWindowCalls, QList<bool>{true});
    // The host reports the window's real state. The page must take it over without calling the
    // hook again, or page and window would keep driving each other.
    emit host.floatWindowVisibleChanged(false);
    EXPECT_FALSE(page.floatBallSwitch()->isChecked());
    EXPECT_EQ(host.floatWindowCalls.size(), 1) << "following the window asks nothing of it";
}

TEST_F(GeneralPage, CancellingTeenagerModePutsTheSwitchBackWithoutARequest)
{
    QWidget window;
    window.resize(720, 540);
    auto* page = new SettingsCommonPage(host);
    page->setParent(&window);
    window.show();
    // Switching on opens the confirmation before setChecked returns, so the dialog can be looked
    // up at once among the window's children.
    page->teenagerSwitch()->setChecked(true);
    auto* confirm = window.findChild<ConfirmDialog*>();
    ASSERT_TRUE(confirm);
    emit confirm->cancelled();
    EXPECT_FALSE(page->teenagerSwitch()->isChecked());
    // Leaves time for a request sent by mistake to reach the record.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.record("UpdUserInfo").empty());
}

TEST_F(GeneralPage, ConfirmedTeenagerModeReachesTheServerAndOffNeedsNoConfirmation)
{
    QWidget window;
    window.resize(720, 540);
    auto* page = new SettingsCommonPage(host);
    page->setParent(&window);
    window.show();
    page->teenagerSwitch()->setChecked(true);
    auto* confirm = window.findChild<ConfirmDialog*>();
    ASSERT_TRUE(confirm);
    emit confirm->confirmed();
    auto sent = server.waitFor("UpdUserInfo").back().as<nexo::qz::e_proxy::UpdUserInfoReq>();
    EXPECT_TRUE(sent.user_info().is_teenager());
    // The server records the request before the client has handled the reply, so the session's
    // copy is waited for separately.
    ASSERT_TRUE(test::waitUntil([] { return UserSession::instance().userInfo().is_teenager(); }));
    EXPECT_TRUE(page->teenagerSwitch()->isChecked());

    page->teenagerSwitch()->setChecked(false);
    // The count covers the whole record: 2 means the request for switching on plus this one.
    sent = server.waitFor("UpdUserInfo", 2).back().as<nexo::qz::e_proxy::UpdUserInfoReq>();
    EXPECT_FALSE(sent.user_info().is_teenager());
}

TEST_F(GeneralPage, TheVersionCarriesTheBuildNumberOnlyWhileTheDebugPageIsOn)
{
    EXPECT_EQ(SettingsCommonPage::displayVersionText(), QStringLiteral("0.1.8"));
    server.control("set_remote_config",
                   {{"key", "show-settings-debug-page"}, {"value", QJsonObject{}}, {"switch", 1}});
    // Takes the four-part version, whose last part, 513, appears in the text only once the remote
    // switch is known. The switch is fetched, hence the wait after this call.
    TidewireConfig::instance().initialize("device", "0.1.8.513");
    ASSERT_TRUE(test::waitUntil([] { return isSettingsDebugPageEnabled(); }));
    EXPECT_EQ(SettingsCommonPage::displayVersionText(), QStringLiteral("0.1.8.513"));
    // The config is a singleton, and without the reset the debug page would stay on for later
    // cases.
    TidewireConfig::instance().resetForTests();
}

TEST_F(GeneralPage, BuddyPlaySwitchesStoreTheirStateAndDenialIsTwo)
{
    auto& permission = host.screenRecord;
    // Granted before the page is built, so that the row starts switched on and the change below
    // really is one.
    permission.setScreenRecordStatus(lumiaro::buddy::PermissionStatus::Granted);
    SettingsBuddyPlayPage page{host};
    EXPECT_TRUE(page.screenRow()->switchWidget()->isChecked());
    EXPECT_FALSE(page.pluginRow()->isVisible());
    QSignalSpy changed(&page, &SettingsBuddyPlayPage::screenPermissionChanged);

    page.screenRow()->switchWidget()->setChecked(false);
    // Switching off is stored as 2, which differs from the 0 that TearDown writes back.
    EXPECT_EQ(UserConfig::getScreenRecordStatus(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());

    // Flips the stored value instead of setting a fixed one, since setting a switch to the state
    // it already has would change nothing. The new value is read afterwards and serves as the
    // expectation for both the hook and the upload.
    page.autoModeRow()->switchWidget()->setChecked(!UserConfig::isAutoGameModeEnabled());
    const bool stored = UserConfig::isAutoGameModeEnabled();
    EXPECT_EQ(host.autoGameModeCalls, QList<bool>{stored});
    const auto request = server.waitFor("SetUserSettingInfo").back().as<SetUserSettingInfoReq>();
    EXPECT_EQ(request.setting_info().active_companion().auto_active_launch_game(), stored);
}

TEST_F(GeneralPage, TwoQuickLinkClicksOpenTheBrowserOnceEvenFromTwoPages)
{
    SettingsCommonPage first{host};
    SettingsCommonPage second{host};
    const QUrl service = first.agreementLinks()[0]->property("linkUrl").toUrl();
    const QUrl privacy = second.agreementLinks()[1]->property("linkUrl").toUrl();
    ASSERT_FALSE(service.scheme().isEmpty()) << service.toString().toStdString();
    EXPECT_EQ(service.path(), "/rule/202609260001");
    EXPECT_EQ(privacy.path(), "/rule/202609220001");
    BrowserSink browser;
    // Sends addresses of this scheme to the sink, so no real browser opens. The sink is local to
    // the case, which is why the handler is removed again at the end.
    QDesktopServices::setUrlHandler(service.scheme(), &browser, "open");

    // Past the quiet time of an earlier click.
    test::runEventsFor(std::chrono::milliseconds(600));
    QTest::mouseRelease(first.agreementLinks()[0], Qt::LeftButton);
    // Comes right after the first click and on another page. It is ignored, which shows that the
    // quiet time is shared between pages and not kept by each one.
    QTest::mouseRelease(second.agreementLinks()[1], Qt::LeftButton);
    EXPECT_EQ(browser.opened, QList<QUrl>{service});
    test::runEventsFor(std::chrono::milliseconds(600));
    // The same link works once 600 ms have passed, so the earlier click was dropped for its timing
    // alone.
    QTest::mouseRelease(second.agreementLinks()[1], Qt::LeftButton);
    EXPECT_EQ(browser.opened, QList<QUrl>({service, privacy}));
    QDesktopServices::unsetUrlHandler(service.scheme());
}

#include "GeneralPageTest.moc"
