/*
 * Keeps one host window and decides which page or dialog it shows: chat, settings, room scene or
 * character selection. The window is made on demand, and services handed in by the setters are
 * passed on to the pages and rooms built later. Opening a chat room reuses, replaces or first
 * creates the chat page; mountChatPage opens the room model and lets the page kit build the page
 * on it. Character switches end in ApplyAgentSwitch, and the counter m_agentPick tells a late room
 * lookup that it has been superseded. closeMainWs ends a session's window and room, and shutdown
 * also bars a new window.
 */
#include "mainwindow/MainWindowManager.h"

#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/bubbles/VoiceWaveAnimator.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/CurrentChatRoom.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/PageTracker.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "onboarding/BotSelectionHelper.h"
#include "onboarding/BotSelectionWindow.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"
#include "proto/e_common.pb.h"
#include "settings/dialog/SettingsDialog.h"
#include "settings/host/SettingsHost.h"
#include "ui/toast/ToastWidget.h"

#include <QPointer>
#include <QScopedValueRollback>

#include <memory>
#include <tuple>

namespace lumiaro {
namespace {

constexpr char kTag[] = "MainWindowManager";
constexpr int kToastMs = 3000;
/// What a feature that is not there yet says, as the other entries of the program say it.
constexpr char kComingSoon[] = "功能准备中，敬请期待";

/// The chat page as the navigator's room; it goes with the page.
class ChatRoomPage final : public QObject, public RoomPage {
public:
    explicit ChatRoomPage(ChatMainPage* page)
        : QObject(page)
        , m_page(page)
    {
    }

    QWidget* pageWidget() override { return m_page; }
    QString roomAgentId() const override { return m_page->agentId(); }
    void stopVoiceCall() override { m_page->stopVoiceCall(); }
    bool isCallActive() const override { return m_page->isCallActive(); }

private:
    ChatMainPage* m_page;
};

}

// The commerce factory asks for the play status when it runs, not here, so setPlayStatus may
// follow construction. The manager's own page kit serves until setRoomPageKit replaces it.
MainWindowManager::MainWindowManager()
    : m_rooms(new CurrentChatRoom(this))
    , m_commerce([this] { return std::make_unique<CommerceService>(playStatus()); })
{
    m_roomKit = ownRoomPageKit();
}

RoomPageKit MainWindowManager::ownRoomPageKit()
{
    return {
        .create = [this](const ChatRoomInfo& room, QWidget* host) -> RoomPage* {
            // Takes the room model that is open at this moment, so the room must be opened before
            // create is called, as mountChatPage does.
            auto* page = new ChatMainPage(room, m_rooms->room(), host);
            connect(page, &ChatMainPage::roomSceneRequested, this,
                    &MainWindowManager::openRoomScene);
            connect(page, &ChatMainPage::botSelectionRequested, this,
                    &MainWindowManager::openBotSelection);
            connect(page, &ChatMainPage::settingsRequested, this, &MainWindowManager::openSettings);
            return new ChatRoomPage(page);
        },
        .clearVoiceWaves =
            [this] {
                // The page is looked up at each call. With no chat page, or one of another class
                // from a different kit, the cast gives null and nothing is cleared.
                if (auto* page = qobject_cast<ChatMainPage*>(chatPage()))
                    page->voiceWaves().clearAll();
            },
    };
}

MainWindowManager::~MainWindowManager() = default;

// mountChatPage reads this pointer each time it opens a room, so it has to be set before the room
// that needs it.
void MainWindowManager::setMainConnection(MainConnection* connection)
{
    m_connection = connection;
}

NyoWebSocketClient* MainWindowManager::mainWs()
{
    return m_connection ? m_connection->client() : nullptr;
}

void MainWindowManager::setCommerce(CommerceService& commerce)
{
    m_commerce.hand(&commerce);
}

CommerceService& MainWindowManager::commerce() const
{
    return m_commerce.get();
}

void MainWindowManager::setPlayStatus(buddy::BuddyPlayStatus& play)
{
    m_play.hand(&play);
}

void MainWindowManager::setAgents(AgentInfoManager& agents)
{
    m_agents.hand(&agents);
}

void MainWindowManager::setCallVolume(CallModeVolumeService& volume)
{
    m_callVolume.hand(&volume);
}

buddy::BuddyPlayStatus& MainWindowManager::playStatus() const
{
    return m_play.get();
}

CallModeVolumeService& MainWindowManager::callVolume() const
{
    return m_callVolume.get();
}

void MainWindowManager::setGlobalVolume(GlobalVolumeService& volume)
{
    m_globalVolume.hand(&volume);
}

GlobalVolumeService& MainWindowManager::globalVolume() const
{
    return m_globalVolume.get();
}

AgentInfoManager& MainWindowManager::agents() const
{
    return m_agents.get();
}

botskin::DailySkinManager& MainWindowManager::skins() const
{
    return m_skins.get();
}

// Reaches a room when mountChatPage opens it; setting it does not touch a room that is already
// open.
void MainWindowManager::setRedDots(RedDotService& dots)
{
    m_redDots = &dots;
}

// The page on show stays as it is: the new create serves the next mount, while the new
// clearVoiceWaves is used from now on.
void MainWindowManager::setRoomPageKit(RoomPageKit kit)
{
    m_roomKit = std::move(kit);
}

// Has to run while the old page is still there, because the call is stopped through it. Both
// halves are optional: a kit may have no clearVoiceWaves, and there may be no room page.
void MainWindowManager::endRoomVoice()
{
    if (m_roomKit.clearVoiceWaves)
        m_roomKit.clearVoiceWaves();
    if (RoomPage* room = roomPage())
        room->stopVoiceCall();
}

// Null after shutdown when no window is left, so callers have to check the result.
MainWindow* MainWindowManager::ensureHostWindow()
{
    if (m_hostWindow)
        return m_hostWindow;
    if (m_shutDown)
        return nullptr;
    auto* host = new MainWindow;
    // Stored before the signal, so that a listener calling back into this method gets this window
    // and does not make a second one.
    m_hostWindow = host;
    emit hostWindowCreated(host);
    // A close by the user only hides the window with its pages; closeMainWs is what deletes it.
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(host, &MainWindow::hostRestored, this, &MainWindowManager::hostWindowRestored);
    connect(host, &MainWindow::hostClosed, this, [this] {
        // closeMainWs closes the window itself, and without this check that would be reported as
        // the user closing it.
        if (!m_tearingDown)
            emit hostWindowClosed();
    });
    writeLog(LogInfo, kTag, "ensureHostWindow: created host MainWindow (S8 pre-main lifecycle)");
    return m_hostWindow;
}

void MainWindowManager::raiseHostWindow()
{
    MainWindow* host = m_hostWindow;
    if (!host)
        return;
    // Clears the minimized bit alone, so a window that was maximized before comes back maximized.
    if (host->isMinimized())
        host->setWindowState(host->windowState() & ~Qt::WindowMinimized);
    // Done before the show, so that the window does not first appear on a monitor that is gone.
    host->keepOnScreen();
    host->show();
    host->raise();
    host->activateWindow();
}

// Works with or without a window: mainWindowDestroyed and then mainWsClosing are emitted either
// way. With one, hotkeys and voice are stopped first, while the page they belong to still exists.
void MainWindowManager::closeMainWs()
{
    // A pick still waiting for its room belongs to the session that ends here: when its room
    // arrives after the same user has signed in again, it switches nothing.
    ++m_agentPick;
    if (MainWindow* host = m_hostWindow) {
        emit hotkeysStopRequested();
        endRoomVoice();
        // Stays set until this block ends, so it covers the close and the deletion of the window.
        const QScopedValueRollback tearingDown(m_tearingDown, true);
        host->close();
        emit mainWindowDestroyed();
        // Cleared before the delete, so that code run by the window's destruction finds no host,
        // page or room to use.
        m_hostWindow.clear();
        m_chatPage.clear();
        m_room = nullptr;
        delete host;
    } else {
        emit mainWindowDestroyed();
    }
    // Comes after the window's deletion because the pages borrow the room model and must go first.
    m_rooms->close();
    emit mainWsClosing();
}

// A second call does nothing. Once the flag is set, ensureHostWindow makes no further window.
void MainWindowManager::shutdown()
{
    if (m_shutDown)
        return;
    closeMainWs();
    m_shutDown = true;
}

void MainWindowManager::setRoomSceneFactory(std::function<QWidget*(QWidget* host)> create)
{
    m_roomSceneFactory = std::move(create);
}

void MainWindowManager::openRoomScene()
{
    if (!m_roomSceneFactory) {
        writeLog(LogInfo, kTag, "openRoomScene: the room scene is not available, telling the user");
        showToast(QString::fromUtf8(kComingSoon));
        return;
    }
    MainWindow* host = ensureHostWindow();
    if (!host) {
        writeLog(LogWarning, kTag, "openRoomScene: no host window, abort");
        return;
    }
    QWidget* scene = m_roomScene;
    // A scene that is still mounted comes back in the state it was left in. One that a mount
    // without back has removed fails bringBack, even if its deletion is still pending, and a new
    // one is built.
    if (!scene || !host->bringBack(scene)) {
        m_roomScene = host->mountBuiltPage(MainWindow::Mount::WithBack, m_roomSceneFactory);
        if (!m_roomScene) {
            writeLog(LogWarning, kTag, "openRoomScene: mount RoomScenePage failed");
            return;
        }
    }
    raiseHostWindow();
}

void MainWindowManager::setSettingsHost(settings::SettingsHost& host)
{
    m_settingsHost.hand(&host);
}

settings::SettingsHost& MainWindowManager::settingsHost() const
{
    return m_settingsHost.get();
}

SettingsDialog* MainWindowManager::settingsDialog() const
{
    return m_settingsDialog.data();
}

// At most one dialog is kept: while it exists it is shown again, whatever page it was opened from.
// Null only when there can be no host window.
SettingsDialog* MainWindowManager::openSettings(int tab)
{
    MainWindow* host = ensureHostWindow();
    if (!host)
        return nullptr;
    raiseHostWindow();
    if (SettingsDialog* dialog = m_settingsDialog) {
        writeLog(LogInfo, kTag, "openSettings tabIndex=%d: reuse existing dialog", tab);
        // Tab 0 asks for no particular page: an open dialog stays where the user left it.
        if (tab > 0)
            dialog->switchToTab(tab);
        showOverlay(dialog);
        dialog->activateWindow();
        return dialog;
    }
    // The page on show is preferred as parent, then the chat page, and the bare content area
    // serves a host whose stack is empty.
    QWidget* parent = host->currentPage();
    if (!parent)
        parent = m_chatPage;
    if (!parent)
        parent = host->contentArea();
    auto* dialog = new SettingsDialog(settingsHost(), parent, tab);
    m_settingsDialog = dialog;
    writeLog(LogInfo, kTag, "openSettings tabIndex=%d: created new dialog (parent=%s)", tab,
             parent == m_chatPage.data() ? "ChatMainPage" : "currentPage/contentArea");
    // Connected where the dialog is made; the reuse branch returns earlier, so the signal is not
    // forwarded twice.
    connect(dialog, &SettingsDialog::screenPermissionChanged, this,
            &MainWindowManager::screenPermissionChanged);
    showOverlay(dialog);
    triggerLogUpload(QStringLiteral("打开设置"));
    return dialog;
}

// The overlay is registered before it is shown, so that tracking covers its first appearance.
// Without a host it is shown untracked.
void MainWindowManager::showOverlay(QWidget* overlay)
{
    if (MainWindow* host = m_hostWindow)
        host->trackOverlay(overlay);
    overlay->show();
    overlay->raise();
}

// Anchored to the current page, or to the content area while no page is mounted. Without a host
// window the anchor is null.
void MainWindowManager::showToast(const QString& text)
{
    QWidget* anchor = nullptr;
    if (MainWindow* host = m_hostWindow)
        anchor = host->currentPage() ? host->currentPage() : host->contentArea();
    ToastWidget::show(anchor, text, kToastMs, false);
}

// Mounts without back, so the pages mounted before are deleted, the chat page among them, and the
// history is emptied. Null when there is no host or when the builder makes no page.
QWidget* MainWindowManager::showBuiltPage(const std::function<QWidget*(QWidget* host)>& build)
{
    MainWindow* host = ensureHostWindow();
    return host ? host->mountBuiltPage(MainWindow::Mount::WithoutBack, build) : nullptr;
}

ChatRoomViewModel* MainWindowManager::chatRoom() const
{
    return m_rooms->room();
}

std::string MainWindowManager::pageSessionId(int pageId) const
{
    const MainWindow* host = m_hostWindow;
    return host ? host->pageSessionId(pageId) : std::string();
}

// Switches without adding to the back history. The host is raised even if the page is no longer
// mounted; the result tells only whether the switch worked.
bool MainWindowManager::activateChatPage()
{
    QWidget* chat = m_chatPage;
    if (!chat) {
        writeLog(LogWarning, kTag, "activateChatPage: no chat page, abort");
        return false;
    }
    MainWindow* host = ensureHostWindow();
    if (!host)
        return false;
    const bool switched = host->switchToPage(chat);
    raiseHostWindow();
    return switched;
}

// There are three cases. If the room page on hand already belongs to this character, it is only
// activated, so a running call goes on. If the host shows something else, the old voice is ended
// and the page replaced. Without a host, the window is made first. mainWindowCreated is emitted in
// the last two cases, after the mount.
void MainWindowManager::openChatRoomWindow(const ChatRoomInfo& room)
{
    const QString agentId = QString::fromStdString(room.agent_id());
    if (m_hostWindow && roomPage() && roomPage()->roomAgentId() == agentId) {
        writeLog(LogInfo, kTag,
                 "openChatRoomWindow: reuse existing ChatMainPage (agentId=%s) → showHostWindow",
                 qUtf8Printable(agentId));
        activateChatPage();
        showFloatWindowIfSwitchedOn();
        return;
    }
    if (m_hostWindow) {
        emit hotkeysStartRequested();
        // Must precede the mount, which lets the old page go and with it the way to stop its call.
        endRoomVoice();
        mountChatPage(room);
        emit mainWindowCreated(m_chatPage);
        raiseHostWindow();
        writeLog(LogInfo, kTag,
                 "openChatRoomWindow: switched ChatMainPage in existing host (agentId=%s) → "
                 "showHostWindow",
                 qUtf8Printable(agentId));
        return;
    }
    if (!ensureHostWindow())
        return;
    emit hotkeysStartRequested();
    mountChatPage(room);
    writeLog(LogInfo, kTag,
             "openChatRoomWindow: switched to ChatMainPage in host (agentId=%s) → showHostWindow",
             qUtf8Printable(agentId));
    raiseHostWindow();
    showFloatWindowIfSwitchedOn();
    writeLog(LogInfo, kTag, "openChatRoomWindow: chatRoomId=%s, agentId=%s, name=%s",
             room.chat_room_id().c_str(), room.agent_id().c_str(), room.name().c_str());
    emit mainWindowCreated(m_chatPage);
}

void MainWindowManager::showFloatWindowIfSwitchedOn()
{
    if (UserConfig::isFloatWindowVisible())
        emit floatWindowShowRequested();
}

// Needs an existing host window. The builder runs inside mountBuiltPage, after the old pages have
// been taken off the stack.
void MainWindowManager::mountChatPage(const ChatRoomInfo& room)
{
    MainWindow* host = m_hostWindow;
    // A plain pointer into the old page's adapter, so it is reset before the mount retires that
    // page.
    m_room = nullptr;
    m_chatPage = host->mountBuiltPage(MainWindow::Mount::WithoutBack, [&](QWidget* parent) {
        if (!m_roomKit.create)
            return static_cast<QWidget*>(nullptr);
        // The pages before were let go just now: the room they borrowed goes after them.
        ChatRoomViewModel* opened =
            m_rooms->open(m_connection, playStatus(), callVolume(), globalVolume());
        // Listened to before the page can show: in a host already on screen the page starts its
        // room as it is mounted, and the room may be ready before this call returns. A page that
        // lives outside the host window starts nothing.
        auto page = std::make_shared<QPointer<QWidget>>();
        // The page does not exist yet when this is connected, so the handler shares a holder that
        // is filled once create returns. The holder is weak: after the page is deleted, a late
        // signal from the room is not passed on.
        connect(opened, &ChatRoomViewModel::chatRoomReady, this, [this, page] {
            if (*page && qobject_cast<MainWindow*>((*page)->window()))
                emit chatRoomReady();
        });
        // The room gets its services before create runs, so the page can use them from its
        // constructor on.
        opened->setRedDots(m_redDots);
        opened->setGames(m_games);
        opened->setSkins(&skins());
        opened->setAgents(m_agents.handed());
        opened->setCommerce(commerce());
        m_room = m_roomKit.create(room, parent);
        *page = m_room ? m_room->pageWidget() : nullptr;
        return page->data();
    });
    if (!m_chatPage)
        writeLog(LogError, kTag, "openChatRoomWindow: no room page could be built");
    writeLog(LogInfo, "MainWindow", "chatPage switched, new chatPage=%p",
             static_cast<void*>(m_chatPage.data()));
}

// Refuses without a room page, during play and during a call. The reason is optional and written
// only on refusal. Play and call together are tested first, so that the user is told of both at
// once and not of one after the other.
bool MainWindowManager::canSwitchAgent(QString* reason) const
{
    const auto refuse = [reason](const char* text) {
        if (reason)
            *reason = QString::fromUtf8(text);
        return false;
    };
    const RoomPage* room = roomPage();
    if (!room)
        return refuse("聊天页还没准备好，请稍后再试");
    const bool playing = playStatus().playing();
    const bool calling = room->isCallActive();
    if (playing && calling)
        return refuse("请先结束陪玩与通话");
    if (playing)
        return refuse("请先结束陪玩状态");
    if (calling)
        return refuse("请先结束通话状态");
    return true;
}

// Switches only to a character whose room is in the local database. The lookup is done in place,
// so true means that the switch has been applied; each refusal fills in the reason if one is
// wanted.
bool MainWindowManager::SwitchToAgent(const QString& agentId, QString* reason)
{
    const auto refuse = [reason](const char* text) {
        if (reason)
            *reason = QString::fromUtf8(text);
        return false;
    };
    if (agentId.isEmpty())
        return refuse("暂无法切换到该角色");
    if (!canSwitchAgent(reason))
        return false;
    ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
    if (!database) {
        writeLog(LogWarning, kTag, "SwitchToAgent: chatRoomInfoDb unavailable");
        return refuse("暂无法切换到该角色");
    }
    const std::optional<ChatRoomInfo> room = database->queryByAgentId(agentId);
    if (!room) {
        writeLog(LogInfo, kTag, "SwitchToAgent: no local chatroom for agentId=%s, abort",
                 qUtf8Printable(agentId));
        return refuse("该角色暂无聊天记录");
    }
    ApplyAgentSwitch(agentId, *room);
    return true;
}

// The stored character and the skin context are set before the room opens, so that a page mounted
// at the end starts with the new character's. The caller does the checking: nothing is refused
// here.
void MainWindowManager::ApplyAgentSwitch(const QString& agentId, const ChatRoomInfo& room)
{
    // A switch made by any way supersedes a pick still waiting for its room.
    ++m_agentPick;
    UserConfig::setCurrentAgentId(agentId);
    skins().setContext(UserSession::instance().userId(), agentId);
    if (UserConfig::isSkinDesktopSyncEnabled()) {
        const QString roomAgent = QString::fromStdString(room.agent_id());
        botskin::SkinItem skin = botskin::loadCurrentSkin(roomAgent);
        skin.video = botskin::skinVideoOf(skin);
        skin.image = botskin::skinImageOf(skin);
        // The fallback to the character's background media is taken only when the skin has neither
        // a video nor an image; one of them is enough to keep the skin.
        if (skin.video.isEmpty() && skin.image.isEmpty())
            std::tie(skin.video, skin.image) =
                botskin::resolveAgentBackgroundMedia(roomAgent, agents());
        // The callback captures nothing, so it may run at any later time, even after this object
        // is gone.
        skins().applyDesktopWallpaper(skin, [](bool, const QString&) {
            writeLog(LogInfo, kTag, "换角色同步更新桌面壁纸完成");
        });
    }
    openChatRoomWindow(room);
}

void MainWindowManager::openBotSelection()
{
    QString reason;
    // Asked before the selection page opens, so that the user does not pick a character only to be
    // refused.
    if (!canSwitchAgent(&reason)) {
        ToastWidget::show(m_hostWindow, reason, kToastMs, false);
        return;
    }
    MainWindow* host = ensureHostWindow();
    if (!host) {
        writeLog(LogWarning, kTag, "openBotSelection: no host window, abort");
        return;
    }
    // A selection page still mounted is reused and not stacked a second time. Bringing it back
    // puts the page now on show on the history.
    BotSelectionWindow* existing = host->findPage<BotSelectionWindow>();
    BotSelectionWindow* page = existing;
    if (existing)
        host->bringBack(existing);
    else
        page = showPageWithBack<BotSelectionWindow>(agents(), BotSelectionWindow::Mount::OverPage);
    raiseHostWindow();
    if (!page) {
        writeLog(LogWarning, kTag, "openBotSelection: mount BotSelectionWindow failed");
        return;
    }
    // A reused page still has its botSelected connection from the first time; connecting again
    // would start two lookups for each pick.
    if (existing) {
        writeLog(LogInfo, kTag,
                 "openBotSelection: reuse retained BotSelectionWindow (already open)");
        return;
    }
    writeLog(LogInfo, kTag, "openBotSelection: getChatRoomInfoWithAgentId");
    connect(page, &BotSelectionWindow::botSelected, this, [this](const QString& agentId) {
        // Only the newest choice switches: the room of an earlier pick, created while the user
        // picked again, arrives too late to be wanted.
        const quint64 pick = ++m_agentPick;
        // The answer may come later, so the manager is held weakly and the pick's number is
        // copied. If pick 5 is waiting when the user picks again as 6, the room for 5 no longer
        // matches the counter and is dropped.
        BotSelectionHelper::getChatRoomInfoWithAgentId(
            agentId, [self = QPointer(this), pick, agentId](bool ok, const ChatRoomInfo& room) {
                // A failed lookup leaves the character and the page on show as they are.
                if (!self || !ok)
                    return;
                if (pick != self->m_agentPick) {
                    writeLog(LogWarning, kTag,
                             "openBotSelection: room of an earlier pick dropped, agentId=%s",
                             qUtf8Printable(agentId));
                    // The stored character stays the one on show.
                    if (RoomPage* shown = self->roomPage();
                        shown && !shown->roomAgentId().isEmpty())
                        UserConfig::setCurrentAgentId(shown->roomAgentId());
                    return;
                }
                // Raises the counter once more, so any answer still to come for an older pick is
                // dropped as well.
                self->ApplyAgentSwitch(agentId, room);
            });
    });
}

}
