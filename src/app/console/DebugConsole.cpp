/*
 * Turns text typed into a chat page into developer commands that open dialogs, change settings or
 * show test content. installDebugConsole stores the navigator, the notifier and the on/off switch
 * in function-local statics and hooks the chat pages. From then on a typed text goes through
 * tryHandleDebugCommand, which cuts it with splitCommand, finds its name in commands() and calls
 * that entry's handler with the page and the query. Handlers read named arguments through
 * parameter. The media, coin and push commands show nothing before installation, or once the
 * navigator or notifier is gone.
 */
#include "app/console/DebugConsole.h"

#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/PageGuides.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "commerce/views/CommerceDialogs.h"
#include "commerce/views/membership/MembershipOpener.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "download/remote/TidewireConfig.h"
#include "float/notify/DesktopNotifier.h"
#include "game/BuddyPlayStatus.h"
#include "game/views/GameStrategyWidget.h"
#include "mainwindow/MainWindowManager.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "pet/skin/DailySkinManager.h"
#include "settings/debug/SettingsDebugDialog.h"
#include "settings/profile/NyoPbRequestPreferencesGateway.h"
#include "settings/profile/ProfileSettingsManager.h"
#include "ui/toast/ToastWidget.h"
#include "vision/upload/GameVisionWorker.h"
#include "vision/views/PlaybackEvaluationDialog.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace lumiaro::console {

namespace {

// Upper case, because splitCommand upper-cases the head before it is compared with this.
constexpr const char* kPrefix = "VYR://";
constexpr int kToastMs = 3000;
constexpr qint64 kDefaultSkinSeconds = 30;
constexpr qint64 kMaxSkinSeconds = 86400;
constexpr int kTestCardMs = 8000;
// The shop's dialogs opened from here carry no analytics origin.
constexpr int kConsoleScene = 0;
constexpr int kConsoleFrom = 0;

void toast(ChatMainPage* page, const QString& text)
{
    ToastWidget::show(page, text, kToastMs, false);
}

/// The navigator that the installed console's commands open their windows through.
QPointer<MainWindowManager>& consoleWindows()
{
    // The pointer turns null by itself when the navigator is destroyed, so callers test it at each
    // use instead of keeping a copy.
    static QPointer<MainWindowManager> windows;
    return windows;
}

/// What the installed console's cards show through.
QPointer<DesktopNotifier>& consoleNotifier()
{
    static QPointer<DesktopNotifier> notifier;
    return notifier;
}

// Empty until setDebugDialogOpener fills it. Calling an empty std::function throws, so openDebug
// tests it first.
std::function<void(ChatMainPage*)>& debugDialogOpener()
{
    static std::function<void(ChatMainPage*)> opener;
    return opener;
}

void openDebug(ChatMainPage* page, const QUrlQuery&)
{
    if (debugDialogOpener())
        debugDialogOpener()(page);
    else
        writeLog(LogWarning, "DebugConsole", "vyr://debug: the debug dialog is not available");
}

/// The testers' dialog over the host window, else over the page the command came from; its
/// switch of the room scene's debug tools reaches the room scene through the navigator.
void openSettingsDebugDialog(MainWindowManager& windows, ChatMainPage* page)
{
    // The cast gives both branches of the choice one type; the page is used only when there is no
    // host window.
    QWidget* parent = windows.hostWindow() ? static_cast<QWidget*>(windows.hostWindow()) : page;
    if (!parent) {
        writeLog(LogWarning, "DebugConsole", "vyr://debug: no page to show the dialog over");
        return;
    }
    auto* dialog = new SettingsDebugDialog(windows.playStatus(), parent);
    QObject::connect(dialog, &SettingsDebugDialog::debugToolsToggleChanged, &windows,
                     &MainWindowManager::debugToolsToggleChanged);
    dialog->show();
    dialog->raise();
}

void setGameVisionInterval(ChatMainPage* page, const QUrlQuery& query)
{
    bool ok = false;
    // A missing parameter arrives as empty text, which fails to convert just as "abc" or "2.5"
    // does. All of them, and zero and negatives, get the usage toast and leave the interval as it
    // was.
    const int interval = parameter(query, QStringLiteral("frameInterval")).trimmed().toInt(&ok);
    if (!ok || interval <= 0) {
        toast(page, QStringLiteral("参数无效，请使用 vyr://gamevision?frameInterval=2"));
        return;
    }
    vision::GameVisionWorker::setFrameInterval(interval);
    writeLog(LogInfo, "GameVisionWorker", "检测帧间隔已设置为 %d", interval);
    toast(page, QStringLiteral("GameVision 检测帧间隔已设置为每 %1 帧").arg(interval));
}

void switchEnvironment(ChatMainPage* page, const QUrlQuery&)
{
    EnvironmentManager::requestSwitch(page);
}

void setEnvironment(ChatMainPage* page, const QUrlQuery& query)
{
    const auto items = query.queryItems();
    if (items.isEmpty()) {
        toast(page, QStringLiteral("参数无效，请使用 vyr://setenv?NAME=VALUE"));
        return;
    }
    QStringList set;
    QStringList cleared;
    int failures = 0;
    for (const auto& [key, value] : items) {
        // Only the name is trimmed; spaces in the value are kept.
        const QString name = key.trimmed();
        if (name.isEmpty()) {
            ++failures;
            continue;
        }
        const QByteArray localName = name.toLocal8Bit();
        // An empty value removes the variable rather than leaving it set to nothing.
        const bool done = value.isEmpty() ? qunsetenv(localName.constData())
                                          : qputenv(localName.constData(), value.toLocal8Bit());
        if (!done) {
            ++failures;
            continue;
        }
        // The value is read back from the environment, so the toast shows what the process now
        // holds after the conversion to the local 8-bit encoding, not what was typed.
        if (value.isEmpty())
            cleared << name;
        else
            set << QStringLiteral("%1=%2").arg(name, qEnvironmentVariable(localName.constData()));
    }
    // Not one item succeeded, so the usage hint replaces the summary.
    if (set.isEmpty() && cleared.isEmpty()) {
        toast(page, QStringLiteral("设置环境变量失败，请使用 vyr://setenv?NAME=VALUE"));
        return;
    }
    QStringList parts;
    if (!set.isEmpty())
        parts << QStringLiteral("已设置 %1").arg(set.join(QStringLiteral(", ")));
    if (!cleared.isEmpty())
        parts << QStringLiteral("已清除 %1").arg(cleared.join(QStringLiteral(", ")));
    QString text = parts.join(QStringLiteral("；"));
    if (failures > 0)
        text += QStringLiteral("（%1 项失败）").arg(failures);
    toast(page, text);
}

void openLogs(ChatMainPage* page, const QUrlQuery&)
{
    const QString folder = QString::fromStdString(LogMaintenance::logDirectory().string());
    // An empty path would make an empty URL, so it gets its own message before anything is opened.
    if (folder.isEmpty()) {
        toast(page, QStringLiteral("无法获取日志目录"));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        toast(page, QStringLiteral("打开日志目录失败: %1").arg(folder));
}

void refreshSkin(ChatMainPage* page, const QUrlQuery& query)
{
    bool ok = false;
    qint64 seconds = parameter(query, QStringLiteral("sec")).toLongLong(&ok);
    if (!ok)
        seconds = kDefaultSkinSeconds;
    // A value out of range falls back to the default and is not clamped: 0 and 100000 both give 30
    // seconds, while 86400 is still accepted.
    if (seconds < 1 || seconds > kMaxSkinSeconds)
        seconds = kDefaultSkinSeconds;
    page->viewModel()->skins().debugRefreshDailyRandom(seconds);
    toast(page, QStringLiteral("非订阅随机皮肤将在 %1 秒后刷新(灵感皮肤不受影响)").arg(seconds));
}

// Shows a picture or plays a video in a strategy widget, with the size and place saved for it
// earlier. Only "image" selects a picture; any other type, or none, is played as a video. The
// saved width goes on before the medium is loaded, and the window is shown only if loading was
// accepted.
void showMedia(ChatMainPage*, const QUrlQuery& query)
{
    const QString kind = parameter(query, QStringLiteral("type")).trimmed().toLower();
    const QUrl url =
        QUrl::fromUserInput(parameter(query, QStringLiteral("url")).trimmed(), QString());
    // Only an installed console has a navigator, and so a play record to show the medium of.
    MainWindowManager* windows = consoleWindows();
    if (!windows)
        return;
    auto* widget = new GameStrategyWidget(windows->playStatus().media());
    // The widget has no parent, so deletion on close is what frees it.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    bool sized = false;
    // The flag tells whether a size was saved. Without one, the widget keeps its own width.
    const QSize size = UserConfig::getGameStrategyWidgetSize(&sized);
    if (sized)
        widget->applyPreferredWidth(size.width());
    QObject::connect(widget, &GameStrategyWidget::sizeSaved, widget,
                     [](const QSize& saved) { UserConfig::setGameStrategyWidgetSize(saved); });
    // The handler holds a guarded pointer, so a widget that is already gone gives an empty screen
    // name instead of a dangling access.
    const QPointer<GameStrategyWidget> guarded(widget);
    QObject::connect(
        widget, &GameStrategyWidget::positionSaved, widget, [guarded](const QPoint& position) {
            UserConfig::setGameStrategyWidgetPos(position);
            // The position is saved in any case, but the screen's name only while a user id is
            // known.
            if (UserConfig::userId().isEmpty())
                return;
            QScreen* screen = guarded ? guarded->screen() : nullptr;
            UserConfig::setGameStrategyWidgetScreen(screen ? screen->name() : QString());
        });
    bool placed = false;
    const QPoint position = UserConfig::getGameStrategyWidgetPos(&placed);
    if (placed)
        widget->setSavedPosition(position);
    const bool shown =
        kind == QLatin1String("image") ? widget->showImage(url) : widget->playVideo(url);
    if (!shown) {
        // Never shown, it would never be closed: it goes now.
        widget->deleteLater();
        return;
    }
    widget->show();
    // Without a saved place the window starts on the primary screen, moved after show so that its
    // size is settled. In an area of 1920 by 1040, a widget of 400 by 300 lands 560 from the left
    // and 370 from the top. The lower bound of 0 keeps a large widget from starting beyond the
    // area's left or top edge.
    if (!placed) {
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect area = primary->availableGeometry();
            widget->move(area.left() + std::max(0, area.width() / 2 - widget->width()),
                         area.top() + std::max(0, area.height() / 2 - widget->height() / 2));
        }
    }
    widget->raise();
}

// Shows a notification card with the given text, or with three sample lines when the text is
// missing or blank. The sample has several lines so that wrapping and the line limit can be seen.
void showPush(ChatMainPage*, const QUrlQuery& query)
{
    DesktopNotificationData card;
    card.text = parameter(query, QStringLiteral("text")).trimmed();
    if (card.text.isEmpty())
        card.text = QStringLiteral(
            "通知卡片测试：第一行文案\n第二行验证自动换行与行数限制\n第三行确认超行时才有省略号");
    card.cancelText = QStringLiteral("取消");
    card.confirmText = QStringLiteral("确认");
    // The notifier is looked up at the time of the command; when it is gone, no card appears.
    if (DesktopNotifier* notifier = consoleNotifier())
        notifier->showCard(card, kTestCardMs);
}

void previewVideo(ChatMainPage* page, const QUrlQuery& query)
{
    // Trimming comes first, so that a URL made of spaces is refused like a missing one.
    const QString url = parameter(query, QStringLiteral("url")).trimmed();
    if (url.isEmpty()) {
        toast(page, QStringLiteral("参数无效，请使用 vyr://VIDEO_PREVIEW?url=视频地址"));
        return;
    }
    if (page)
        emit page->videoPreviewRequested(0, url);
}

/// The page's one gateway and manager, made with the first profile command.
class ProfileTools : public QObject {
public:
    ProfileTools(ChatMainPage* page, NyoPbRequest* request)
        : QObject(page)
        , gateway(request)
        , manager(&gateway, page, this)
    {
        setObjectName(QStringLiteral("debugConsoleProfileTools"));
    }
    // The gateway must stay declared before the manager: the manager is built with its address,
    // and members are destroyed in reverse order, so the gateway also outlives it.
    NyoPbRequestPreferencesGateway gateway;
    ProfileSettingsManager manager;
};

void openProfile(ChatMainPage* page, int mode)
{
    if (!page)
        return;
    // The class declares no meta-object of its own, so the search asks for a plain QObject by name
    // and then casts. The cast holds only as long as no other direct child of the page bears this
    // name.
    auto* tools = static_cast<ProfileTools*>(page->findChild<QObject*>(
        QStringLiteral("debugConsoleProfileTools"), Qt::FindDirectChildrenOnly));
    if (!tools) {
        // The request is taken from the room at creation; later commands keep using the same
        // gateway.
        ChatRoomViewModel* room = page->viewModel();
        tools = new ProfileTools(page, room ? room->pbRequest() : nullptr);
    }
    tools->manager.open(mode);
}

void editProfile(ChatMainPage* page, const QUrlQuery&)
{
    openProfile(page, 1);
}

void viewProfile(ChatMainPage* page, const QUrlQuery&)
{
    openProfile(page, 0);
}

void removeUserKey(ChatMainPage* page, const QUrlQuery& query)
{
    const QString key = parameter(query, QStringLiteral("key")).trimmed();
    // User entries are stored under a key derived from the typed one. When no such key can be
    // made, the store is left untouched.
    const QString scoped = UserConfig::scopedKey(key);
    if (!scoped.isEmpty())
        QvstConfig::instance().userStore().remove(scoped);
    toast(page, QStringLiteral("已删除 userConfig key: %1").arg(key));
}

void removeGlobalKey(ChatMainPage* page, const QUrlQuery& query)
{
    const QString key = parameter(query, QStringLiteral("key")).trimmed();
    // Global entries use the typed key as it is, with no scoping.
    QvstConfig::instance().globalStore().remove(key);
    toast(page, QStringLiteral("已删除 globalConfig key: %1").arg(key));
}

void openPlaybackEvaluation(ChatMainPage* page, const QUrlQuery&)
{
    if (!page)
        return;
    // Only one visible dialog per page: a second command raises the open one. Dialogs that are no
    // longer visible are passed over, so a closed one doesn't block a new one.
    for (auto* open : page->findChildren<vision::PlaybackEvaluationDialog*>()) {
        if (open->isVisible()) {
            open->raise();
            return;
        }
    }
    // The tool keeps the room it was opened in, also when the page goes on to another character.
    const QPointer<ChatRoomViewModel> opened(page->viewModel());
    // The dialog gets a function instead of a fixed room, so the ids, request and socket are read
    // afresh at each call. Once the room's model is destroyed, the function returns a default
    // ReplayRoom, on which open was never set here.
    auto* dialog = new vision::PlaybackEvaluationDialog(page, [opened] {
        vision::ReplayRoom room;
        ChatRoomViewModel* model = opened.data();
        if (!model)
            return room;
        room.open = true;
        room.roomId = QString::fromStdString(model->roomInfo().chat_room_id());
        room.agentId = QString::fromStdString(model->roomInfo().agent_id());
        room.request = model->pbRequest();
        room.mainWs = model->mainWsClient();
        room.reqId = model->reqId();
        return room;
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
}

// Unlike the link route, which only tells, the console opens the shop with purchases on.
void openMembership(ChatMainPage* page, const QUrlQuery&)
{
    openMembershipWindow(page, kConsoleFrom, true);
}

void openCoins(ChatMainPage* page, const QUrlQuery&)
{
    // The page is checked before the navigator, so a missing page is logged even when the console
    // isn't installed.
    if (!page) {
        writeLog(LogWarning, "DebugConsole", "vyr://coin: no page to show the dialog over");
        return;
    }
    // Only an installed console has a navigator, and so the shop's service.
    MainWindowManager* windows = consoleWindows();
    if (!windows)
        return;
    showCoinPurchaseDialog(windows->commerce(), page, kConsoleScene, kConsoleFrom, true);
}

void showGuide(ChatMainPage* page, const QUrlQuery&)
{
    // The tests run from left to right and stop at the first failure, so a null page or missing
    // guides is never used. The toast appears only when the guide could not be shown.
    if (!page || !page->guides() || !page->guides()->showFriendFeatureGuide())
        toast(page, QStringLiteral("功能指引展示失败：添加好友按钮不可见或宿主窗口未显示"));
}

// Takes the name's length from the array type while compiling, leaving out the closing zero: "ENV"
// is an array of 4 characters, so its length is 3. This lets the table be constexpr and spares
// measuring names at each lookup.
template <std::size_t N>
constexpr Command command(const char (&name)[N], void (*handler)(ChatMainPage*, const QUrlQuery&))
{
    return {qsizetype(N - 1), name, handler};
}

// Asked anew for every typed text, so turning the switch takes effect without another
// installation.
std::function<bool()>& consoleSwitch()
{
    static std::function<bool()> on;
    return on;
}

}

CommandText splitCommand(const QString& text)
{
    const qsizetype mark = text.indexOf(u'?');
    CommandText split;
    split.head = (mark < 0 ? text : text.left(mark)).trimmed().toUpper();
    if (mark >= 0)
        split.query = QUrlQuery(text.mid(mark + 1));
    return split;
}

QString parameter(const QUrlQuery& query, const QString& name)
{
    // The query keeps the letter case it was typed in, so names are compared without regard to
    // case. Of duplicates the first wins, and an item with an empty value gives the same result as
    // a missing one.
    for (const auto& [key, value] : query.queryItems()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The table is built while compiling and searched from the top. The array's size is part of its
// type here and in the header, so adding a command means changing the count in both. Names must be
// in upper case to match the upper-cased head.
const std::array<Command, 17>& commands()
{
    static constexpr std::array<Command, 17> table{{
        command("DEBUG", openDebug),
        command("GAMEVISION", setGameVisionInterval),
        command("ENV", switchEnvironment),
        command("SETENV", setEnvironment),
        command("LOGS", openLogs),
        command("SKINREFRESH", refreshSkin),
        command("MEDIA", showMedia),
        command("PUSH", showPush),
        command("VIDEO_PREVIEW", previewVideo),
        command("PROFILE_EDIT", editProfile),
        command("PROFILE", viewProfile),
        command("USERCONFIG_REMOVE", removeUserKey),
        command("GLOBALCONFIG_REMOVE", removeGlobalKey),
        command("PLAYBACK_EVALUATION", openPlaybackEvaluation),
        command("MEMBERSHIP", openMembership),
        command("COIN", openCoins),
        command("GUIDE", showGuide),
    }};
    return table;
}

bool tryHandleDebugCommand(ChatMainPage* page, const QString& text, bool consoleOn)
{
    const CommandText split = splitCommand(text);
    if (!split.head.startsWith(QLatin1String(kPrefix)))
        return false;
    // While the console is off, a text with the prefix counts as handled, so it neither runs nor
    // goes out as a chat message.
    if (!consoleOn)
        return true;
    const QString name = split.head.mid(qsizetype(std::char_traits<char>::length(kPrefix)));
    for (const Command& entry : commands()) {
        // The whole name must match, so "PROFILE" is not taken for "PROFILE_EDIT", whatever the
        // order of the table.
        if (name.size() == entry.length && name == QLatin1String(entry.name)) {
            entry.handler(page, split.query);
            return true;
        }
    }
    // An unknown name counts as not handled while the console is on, so a mistyped command is left
    // to the caller as ordinary text.
    return false;
}

void installDebugConsole(MainWindowManager& windows, DesktopNotifier& notifier,
                         std::function<bool()> consoleOn)
{
    // The statics are filled before the handler is hooked up, because the handler calls the stored
    // switch without testing it. A second installation replaces them all.
    consoleWindows() = &windows;
    consoleNotifier() = &notifier;
    // An empty function would throw when called, so the default is put in its place here.
    consoleSwitch() =
        consoleOn ? std::move(consoleOn) : std::function<bool()>(isSettingsDebugPageEnabled);
    setDebugDialogOpener([windows = QPointer(&windows)](ChatMainPage* page) {
        if (windows)
            openSettingsDebugDialog(*windows, page);
    });
    ChatMainPage::setDebugCommandHandler([](ChatMainPage* page, const QString& text) {
        return tryHandleDebugCommand(page, text, consoleSwitch()());
    });
}

void setDebugDialogOpener(std::function<void(ChatMainPage*)> opener)
{
    debugDialogOpener() = std::move(opener);
}

}
