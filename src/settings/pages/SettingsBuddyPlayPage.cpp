/*
 * Builds the buddy-play settings tab as a column of rows: two switches, two links that open sub
 * pages, and an uninstall button for the skill plug-in. The constructor loads the switch states
 * and connects the rows. From then on each handler stores or forwards the change through
 * UserConfig, the screen-record manager or the host, and reports it. m_updating separates switch
 * changes made by the code from the user's own. Visibility of the plug-in row is settled after
 * each show event, and updateLayout places the rows from the page width alone.
 */
#include "settings/pages/SettingsBuddyPlayPage.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/pbz/PbzModInstaller.h"
#include "sdk/pharox/Events.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/SettingsMicKeyContent.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsButtonItem.h"
#include "settings/widgets/SettingsGuidePage.h"
#include "settings/widgets/SettingsLinkItem.h"
#include "settings/widgets/SettingsTipsBubble.h"
#include "settings/widgets/SettingsToggleItem.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QTimer>

namespace lumiaro {

using settings::px;
using PermissionStatus = buddy::PermissionStatus;

namespace {

constexpr char kTag[] = "SettingsBuddyPlayPage";
constexpr double kDesignWidth = 720.0;

void reportSwitch(const settings::SettingsHost& host, ElementId element, bool on)
{
    reportClick(element, PageId::SettingPage, host.settingPageSession(),
                {{"btn_status", on ? "on" : "off"}});
}

QString quoted(const QString& text)
{
    return '"' + text + '"';
}

}

SettingsBuddyPlayPage::SettingsBuddyPlayPage(settings::SettingsHost& host)
    : m_host(host)
    , m_screenRow(new SettingsToggleItem(
          QStringLiteral("画面共享权限"),
          QStringLiteral("允许授权电脑画面共享，已保证您能正常体验陪玩功能"), this))
    , m_autoModeRow(new SettingsToggleItem(QStringLiteral("启动游戏自动启动陪玩模式"),
                                           QStringLiteral("启动本应用支持的游戏时自动进入陪玩模式"),
                                           this))
    , m_micKeyEntryRow(
          new SettingsLinkItem(QStringLiteral("游戏开麦键同步"),
                               QStringLiteral("输入游戏内开麦键，和队友说话时陪玩不会听到"), this))
    , m_guideRow(new SettingsLinkItem(QStringLiteral("陪玩使用指南"),
                                      QStringLiteral("查看全屏窗口设置、悬浮窗等使用说明"), this))
    , m_pluginRow(new SettingsButtonItem(QStringLiteral("已安装技能"),
                                         QStringLiteral("当前已安装影之刃零陪玩技能"),
                                         QStringLiteral("卸载"), this))
{
    setStyleSheet(StyleSheet::clear());
    connect(m_screenRow, &SettingsToggleItem::toggled, this,
            &SettingsBuddyPlayPage::onScreenPermissionToggled);
    // Set before toggled is connected, so loading the stored value cannot run
    // onAutoGameModeToggled and be saved, reported and pushed as if the user had changed it.
    m_autoModeRow->switchWidget()->setChecked(UserConfig::isAutoGameModeEnabled());
    connect(m_autoModeRow, &SettingsToggleItem::toggled, this,
            &SettingsBuddyPlayPage::onAutoGameModeToggled);
    connect(m_micKeyEntryRow, &SettingsLinkItem::clicked, this, [this] {
        // A new page is built on each click and gets no parent here, so the receiver of
        // subPageRequested has to take ownership of it.
        auto* keys = new SettingsMicKeyContent(m_host, m_host.hooks().games);
        emit subPageRequested(new SettingsGuidePage(keys), QStringLiteral("游戏开麦键同步"));
    });
    connect(m_guideRow, &SettingsLinkItem::clicked, this, [this] {
        emit subPageRequested(new SettingsGuidePage(new SettingsTipsBubble),
                              QStringLiteral("陪玩使用指南"));
    });
    connect(m_pluginRow, &SettingsButtonItem::buttonClicked, this,
            &SettingsBuddyPlayPage::onUninstallSkillPluginClicked);
    m_pluginRow->hide();

    // The toggled signal of this row is already connected, so the flag makes
    // onScreenPermissionToggled ignore the change caused by loading the state. Without a manager
    // the switch starts off.
    m_updating = true;
    const vision::ScreenRecordPermissionManager* permission = m_host.hooks().screenRecord;
    m_screenRow->switchWidget()->setChecked(
        permission && permission->screenRecordStatus() == PermissionStatus::Granted);
    m_updating = false;
}

void SettingsBuddyPlayPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The check waits for the next turn of the event loop, after the show event is done. Binding
    // the timer to this page drops the call if the page is destroyed first. Running it on every
    // show picks up an install or removal made while the page was hidden.
    QTimer::singleShot(0, this, &SettingsBuddyPlayPage::refreshSkillPluginRow);
}

void SettingsBuddyPlayPage::refreshSkillPluginRow()
{
    m_pluginRow->setVisible(isPbzPluginCurrent(QString()));
}

void SettingsBuddyPlayPage::onScreenPermissionToggled(bool on)
{
    if (m_updating)
        return;
    // Held during the call into the manager, so a toggled signal raised from inside it returns at
    // the top instead of storing and reporting a second time.
    m_updating = true;
    if (vision::ScreenRecordPermissionManager* permission = m_host.hooks().screenRecord)
        permission->setScreenRecordStatus(on ? PermissionStatus::Granted
                                             : PermissionStatus::Denied);
    m_updating = false;
    reportSwitch(m_host, ElementId::ScreenPermissionBtn, on);
    emit screenPermissionChanged(on);
}

void SettingsBuddyPlayPage::onAutoGameModeToggled(bool on)
{
    writeLog(LogInfo, "AutoGameMode", "Auto game mode changed: %s", on ? "ON" : "OFF");
    UserConfig::setAutoGameModeEnabled(on);
    reportSwitch(m_host, ElementId::AutoGamewithBtn, on);
    auto& host = m_host;
    // With no sync service the setting stays local; UserConfig already holds it by now.
    if (SettingsSyncService* sync = host.sync())
        sync->pushAutoActiveLaunchGame(on);
    host.autoGameModeChanged(on);
}

void SettingsBuddyPlayPage::onUninstallSkillPluginClicked()
{
    // Looked up anew on each click rather than remembered from the time the row was shown.
    const QString folder = resolvePbzInstallTarget().pluginDir;
    if (folder.isEmpty()) {
        writeLog(LogWarning, kTag, "未探测到影之刃零安装目录，无法卸载技能插件");
        ToastWidget::show(window(), QStringLiteral("未找到影之刃零安装目录"));
        return;
    }
    writeLog(LogInfo, kTag, "卸载技能插件: dir=%s", qUtf8Printable(quoted(folder)));
    QString error;
    // On failure the text that uninstallMod left in error is shown and the row stays visible, so
    // the user can try again.
    if (!GameSkillsLauncher::uninstallMod(folder, &error)) {
        ToastWidget::show(window(), error);
        return;
    }
    ToastWidget::show(window(), QStringLiteral("卸载成功"));
    writeLog(LogInfo, kTag, "技能插件卸载成功: dir=%s", qUtf8Printable(quoted(folder)));
    m_pluginRow->hide();
}

void SettingsBuddyPlayPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (rect().isValid())
        updateLayout();
}

void SettingsBuddyPlayPage::updateLayout()
{
    // The design is 720 wide, so a page of 1080 gives a scale of 1.5. At 720 the rows are 720 - 47
    // - 33 = 640 wide, the first starts at y 37 and the second at 37 + 88 + 20 = 145.
    m_scale = width() / kDesignWidth;
    const double s = m_scale;
    const int left = px(33, s, 0);
    const int top = px(37, s, 0);
    const int w = width() - px(47, s, 0) - left;
    const int gap = px(20, s, 4);
    const int h = px(88, s, 1);
    m_screenRow->setGeometry(left, top, w, h);
    m_screenRow->applyScale(s);
    m_autoModeRow->applyScale(s);
    m_autoModeRow->setGeometry(left, top + h + gap, w, h);
    m_micKeyEntryRow->applyScale(s);
    // From here down a row may be taller than h when its text needs it, so each following y is
    // taken from the real bottom of the row above. QRect::bottom() is y + height - 1, hence the +
    // 1: a row at 253 with height 88 has bottom 340, and the next starts at 361.
    m_micKeyEntryRow->setGeometry(left, m_autoModeRow->y() + h + gap, w,
                                  std::max(h, m_micKeyEntryRow->preferredHeight(w)));
    m_guideRow->applyScale(s);
    m_guideRow->setGeometry(left, m_micKeyEntryRow->geometry().bottom() + 1 + gap, w,
                            std::max(h, m_guideRow->preferredHeight(w)));
    // The plug-in row is laid out even while hidden, so it is in place when refreshSkillPluginRow
    // shows it. Being last, it leaves no hole in the column when hidden.
    m_pluginRow->applyScale(s);
    m_pluginRow->setGeometry(left, m_guideRow->geometry().bottom() + 1 + gap, w,
                             std::max(h, m_pluginRow->preferredHeight(w)));
}

}
