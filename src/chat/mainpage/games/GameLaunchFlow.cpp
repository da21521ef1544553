/*
 * Takes a click on a game card through to a started game. handleGameLaunch checks the request and
 * either goes on at once or waits for a skills popup to end; launchGame then offers a choice among
 * installed launchers, and launchWithConfig builds the configuration and runs the launcher tool.
 * Because the popup and the dialog answer later, the game's id and card data are copied for the
 * step that follows. The hooks into the page are optional, and each is tested before it is called.
 */
#include "chat/mainpage/games/GameLaunchFlow.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/common/PageSession.h"
#include "chat/mainpage/games/LauncherSelectDialog.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "sdk/pharox/Events.h"
#include "ui/dialogs/OverlayDialog.h"
#include "ui/toast/ToastWidget.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "ChatMainPage";
constexpr int kShortToastMs = 2000;
constexpr int kToastMs = 3000;
constexpr int kFailureToastMs = 2500;
constexpr int kRunningToastMs = 3000;
/// The game whose start may come with the skills popup.
constexpr int kSkillsGameId = 5;

bool isSkillsGame(const QString& gameId)
{
    // toInt gives 0 for text that is not a number, so such an id does not match, while " 5 " does.
    return gameId.trimmed().toInt() == kSkillsGameId;
}

QString resolve(const QString& registryPath, const QString& registryValue,
                const QString& relativePath, const QString& processName,
                const QStringList& fallbackPaths)
{
    return game::GameLauncherTool::resolveLauncherPath(registryPath, registryValue, relativePath,
                                                       processName, fallbackPaths);
}

// Callers read an empty result as a launcher that is not installed.
QString resolve(const game::GameLauncherEntry& launcher)
{
    return resolve(launcher.registryPath, launcher.registryValue, launcher.relativePath,
                   launcher.processName, launcher.fallbackPaths);
}

}

GameLaunchFlow::GameLaunchFlow(game::GameListManager& games, AgentInfoManager& agents,
                               QWidget* page)
    : QObject(page)
    , m_games(games)
    , m_agents(agents)
    , m_page(page)
{
}

LauncherSelectDialog* GameLaunchFlow::launcherDialog() const
{
    return m_launcherDialog;
}

void GameLaunchFlow::clearLaunchIntent()
{
    m_launchIntentGameId.clear();
    m_launchIntentTimeMs = 0;
}

void GameLaunchFlow::onGameSquareCardLaunchClicked(const QString& gameId, const QString& gameName)
{
    if (gameId.isEmpty())
        return;
    // The click is reported before the launch checks, so a click on a game that is refused or
    // already running counts too.
    reportClick(ElementId::GameBtn, PageId::BotChatPage, chatpage::chatPageSession(m_page),
                {{"bot_id", m_agentId.toStdString()},
                 {"bot_name", m_agents.getDisplayName(m_agentId).toStdString()},
                 {"game_id", gameId.toStdString()}});
    handleGameLaunch(gameId, gameName);
}

void GameLaunchFlow::handleGameLaunch(const QString& gameId, const QString& displayName)
{
    // The name passed in serves only this check and the notice of a running game; the
    // configuration takes its name from the card data.
    if (gameId.isEmpty() || displayName.isEmpty()) {
        writeLog(LogWarning, kLogTag, "handleGameLaunch: 配置信息不完整 gameId=%s, displayName=%s",
                 qUtf8Printable(gameId), qUtf8Printable(displayName));
        ToastWidget::show(m_page, QStringLiteral("游戏信息不完整"), kShortToastMs);
        return;
    }
    const auto card = m_games.getCardData(gameId);
    if (!card) {
        writeLog(LogWarning, kLogTag, "handleGameLaunch: 未找到游戏配置 gameId=%s",
                 qUtf8Printable(gameId));
        ToastWidget::show(m_page, QStringLiteral("未找到游戏启动配置"), kShortToastMs);
        return;
    }
    // Tested before any popup, so a game that already runs brings up only the notice.
    if (!PlaySession::canLaunchGame(gameId)) {
        writeLog(LogInfo, kLogTag, "handleGameLaunch: gameId=%s 已在运行，跳过启动并提示用户",
                 qUtf8Printable(gameId));
        ToastWidget::show(m_page,
                          QStringLiteral("%1已经运行，请在系统托盘或任务栏查找").arg(displayName),
                          kToastMs);
        return;
    }
    // An unset hook counts as false. Any one of the three states is enough to skip the skills
    // popup and launch directly.
    const bool launchRequested = m_hooks.launchRequested && m_hooks.launchRequested();
    const bool waitingAudio = m_hooks.waitingForAudio && m_hooks.waitingForAudio();
    const bool playing = m_hooks.playing && m_hooks.playing();
    if (launchRequested || waitingAudio || playing) {
        writeLog(LogInfo, kLogTag,
                 "进陪玩流程在途（launch_requested=%d waiting_audio=%d playing=%d），"
                 "跳过技能引导弹窗、继续启动: gameId=%s",
                 launchRequested ? 1 : 0, waitingAudio ? 1 : 0, playing ? 1 : 0,
                 qUtf8Printable(gameId));
        launchGame(gameId, *card);
        return;
    }
    // This has to be asked before showSkillsPopup, because afterwards a popup that call has just
    // opened would count as already open.
    const bool alreadyOpen = m_hooks.skillsPopupOpen && m_hooks.skillsPopupOpen();
    QWidget* popup = m_hooks.showSkillsPopup ? m_hooks.showSkillsPopup(gameId) : nullptr;
    // No hook, or no popup for this game, means there is nothing to wait for.
    if (!popup) {
        launchGame(gameId, *card);
        return;
    }
    if (alreadyOpen) {
        writeLog(LogInfo, kLogTag, "技能弹窗已在展示，忽略重复触发: gameId=%s",
                 qUtf8Printable(gameId));
        // No second connection is made and the pending pair stays as it is, so a repeated click
        // does not add another launch to the same closing.
        popup->raise();
        return;
    }
    // A copy, because the launch continues after this call has returned and its local card is
    // gone.
    const game::GameCardData kept = *card;
    // An overlay dialog tells its end by closing; any other popup by going away.
    if (auto* dialog = qobject_cast<OverlayDialog*>(popup))
        QObject::connect(dialog, &OverlayDialog::closed, this, &GameLaunchFlow::onSkillsPopupClosed,
                         Qt::SingleShotConnection);
    else
        QObject::connect(popup, &QObject::destroyed, this, &GameLaunchFlow::onSkillsPopupClosed,
                         Qt::SingleShotConnection);
    // The slot is handed neither the id nor the card data, so both wait here until the popup ends.
    m_pendingAfterSkills = {gameId, kept};
}

void GameLaunchFlow::onSkillsPopupClosed()
{
    // Local copies go into the timer's lambda, so a new pending pair set meanwhile cannot change
    // which game this launch starts.
    const QString gameId = m_pendingAfterSkills.first;
    const game::GameCardData kept = m_pendingAfterSkills.second;
    writeLog(LogInfo, kLogTag, "技能弹窗已关闭，继续启动游戏: gameId=%s", qUtf8Printable(gameId));
    // The zero timer moves the launch out of the popup's closing or destroyed signal and into a
    // later turn of the event loop. With this flow as context, the call is dropped if the flow is
    // destroyed first.
    QTimer::singleShot(0, this, [this, gameId, kept] {
        // Asked again, since the game may have been started while the popup was open.
        if (PlaySession::canLaunchGame(gameId)) {
            launchGame(gameId, kept);
            return;
        }
        writeLog(LogInfo, kLogTag,
                 "技能弹窗关闭时游戏已在运行，跳过重复启动、直接进陪玩: gameId=%s",
                 qUtf8Printable(gameId));
        // This path does not reach launchWithConfig, which otherwise sets the mark, so it is set
        // here, and for whichever game was pending.
        markSkillsGuideDone(true);
        if (m_hooks.requestAutoPlay)
            m_hooks.requestAutoPlay(gameId, true);
    });
}

void GameLaunchFlow::markSkillsGuideDone(bool done)
{
    if (m_hooks.setSkillsGuideDone)
        m_hooks.setSkillsGuideDone(done);
}

void GameLaunchFlow::launchGame(const QString& gameId, const game::GameCardData& card)
{
    // True means a dialog now has charge of the launch, whether new or already showing. Otherwise
    // the launch goes on with an empty launcher entry, whose empty id makes buildGameLaunchConfig
    // keep the card's own settings.
    if (!card.launchers.isEmpty() && showLauncherSelection(gameId, card))
        return;
    launchWithConfig(gameId, card, {});
}

bool GameLaunchFlow::showLauncherSelection(const QString& gameId, const game::GameCardData& card)
{
    if (m_launcherDialog && m_launcherDialog->isVisible()) {
        if (m_launcherDialog->gameId == gameId) {
            writeLog(LogInfo, kLogTag, "启动器选择弹窗已展示，忽略重复触发: gameId=%s",
                     qUtf8Printable(gameId));
            m_launcherDialog->raise();
            return true;
        }
        writeLog(LogInfo, kLogTag, "启动目标已切换(%s -> %s)，关闭旧的启动器选择弹窗",
                 qUtf8Printable(m_launcherDialog->gameId), qUtf8Printable(gameId));
        // deleteLater only destroys the dialog in a later turn of the event loop, so the pointer
        // is cleared by hand; until then launcherDialog would still return the old one.
        m_launcherDialog->close();
        m_launcherDialog->deleteLater();
        m_launcherDialog = nullptr;
    }
    QList<game::GameLauncherEntry> installed;
    // Installed means that a path can be resolved now; the test is made anew for each dialog.
    for (const game::GameLauncherEntry& launcher : card.launchers) {
        if (!resolve(launcher).isEmpty())
            installed.append(launcher);
    }
    if (installed.isEmpty()) {
        writeLog(LogInfo, kLogTag, "gameId=%s 未检测到已安装启动器，回退既有启动流程",
                 qUtf8Printable(gameId));
        return false;
    }
    const QString remembered = UserConfig::getLastLauncherId(gameId);
    writeLog(LogInfo, kLogTag, "gameId=%s 已安装启动器 %d 个，上次选择=%s", qUtf8Printable(gameId),
             int(installed.size()), qUtf8Printable(remembered));

    auto* dialog = new LauncherSelectDialog(m_page);
    m_launcherDialog = dialog;
    dialog->gameId = gameId;
    dialog->setGameName(card.displayName.isEmpty() ? card.name : card.displayName);
    dialog->setLaunchers(installed, remembered);
    // show returns at once and the confirmation comes later, so the id and the card are captured
    // by value; references to the parameters would dangle by then.
    connect(dialog, &LauncherSelectDialog::launcherConfirmed, this,
            [this, gameId, card](const QString& launcherId) {
                // Stored ahead of the launch, so the choice is remembered even if the launch
                // fails.
                UserConfig::setLastLauncherId(gameId, launcherId);
                for (const game::GameLauncherEntry& launcher : card.launchers) {
                    if (launcher.id == launcherId) {
                        // Return directly after this: the flow may have been destroyed during the
                        // launch, so no member may be touched afterwards.
                        launchWithConfig(gameId, card, launcher);
                        return;
                    }
                }
                writeLog(LogWarning, kLogTag, "选中的启动器已不在配置中: %s",
                         qUtf8Printable(launcherId));
                ToastWidget::show(m_page, QStringLiteral("启动器配置已更新，请重试"),
                                  kShortToastMs);
            });
    dialog->show();
    dialog->raise();
    return true;
}

void GameLaunchFlow::launchWithConfig(const QString& gameId, const game::GameCardData& card,
                                      const game::GameLauncherEntry& launcher)
{
    // The intent is recorded before the tool runs, so it already stands while the launch is in
    // progress.
    m_launchIntentGameId = gameId;
    m_launchIntentTimeMs = QDateTime::currentMSecsSinceEpoch();
    if (m_hooks.noteLaunchIntent)
        m_hooks.noteLaunchIntent(gameId);
    // The mark is set ahead of the launch, and the handler below takes it back on failure. A
    // launch that reports no result leaves it set.
    if (isSkillsGame(gameId))
        markSkillsGuideDone(true);
    const game::GameLaunchConfig config = buildGameLaunchConfig(card, launcher);

    // Where no launcher is found the tool asks the user for one, in dialogs with an event loop of
    // their own, in which the page and this flow may go (the session ended meanwhile): the tool
    // belongs to this call, not to the page, so that it lives to the end of its launch.
    const auto tool = std::make_unique<game::GameLauncherTool>();
    tool->setGameConfig(config);
    if (m_pickers.file || m_pickers.folder)
        tool->setPickers(m_pickers);
    // The notice of a game that already runs stands on its own, not over the page.
    connect(tool.get(), &game::GameLauncherTool::gameAlreadyRunning, this,
            [](const QString& notice) { ToastWidget::show(nullptr, notice, kRunningToastMs); });
    // Shared between the handler and this function, so that after the launch it is known whether
    // launchFinished has already been emitted.
    const auto finished = std::make_shared<bool>(false);
    connect(tool.get(), &game::GameLauncherTool::gameLaunchFinished, this,
            [this, gameId, finished](const game::GameLauncherTool::LaunchResult& result) {
                *finished = true;
                if (result.success) {
                    ToastWidget::show(m_page, result.message, kToastMs);
                } else {
                    ToastWidget::show(m_page, QStringLiteral("启动失败: %1").arg(result.message),
                                      kFailureToastMs);
                    if (isSkillsGame(gameId))
                        markSkillsGuideDone(false);
                }
                emit launchFinished(result);
            });
    // The guard becomes null when the flow is destroyed. It has to be taken before launch, since
    // afterwards the this pointer itself cannot be tested.
    const QPointer<GameLaunchFlow> self(this);
    // The launch runs to its end before it returns, also where it tells no result (the game
    // already runs), so the tool is done with either way.
    const game::GameLauncherTool::LaunchResult result = tool->launch();
    // From here on members may be used only if the flow still exists; the tool is freed on either
    // way out.
    if (!self) {
        writeLog(LogInfo, kLogTag, "launchWithConfig: 页面已关闭，不再提示启动结果: gameId=%s",
                 qUtf8Printable(gameId));
        return;
    }
    // Covers a launch that ended without the tool's signal, so listeners still hear of its end.
    if (!*finished)
        emit launchFinished(result);
}

// Works in layers: the card's login launcher gives the defaults, a chosen launcher replaces them,
// and then companions are gathered from its extra executables, its companion launchers and its
// linked executables, in that order. A companion that cannot be found or resolved is logged and
// skipped without stopping the launch.
game::GameLaunchConfig
GameLaunchFlow::buildGameLaunchConfig(const game::GameCardData& card,
                                      const game::GameLauncherEntry& launcher)
{
    game::GameLaunchConfig config;
    config.gameId = card.gameId;
    config.gameName = card.displayName;
    // Without process names, a card displayed as "Foo" gives "Foo.exe"; otherwise the first name
    // in the list is used.
    config.processName =
        card.processNames.isEmpty() ? card.displayName + ".exe" : card.processNames.front();
    const QByteArray game = card.displayName.toUtf8();
    if (!card.loginLauncherRegistryPath.isEmpty()) {
        config.registryPath = card.loginLauncherRegistryPath;
        config.registryValue = card.loginLauncherRegistryValue;
        config.relativePath = card.loginLauncherRelativePath;
        config.launcherProcessName = card.loginLauncherProcessName;
        config.arguments = card.loginLauncherArguments;
        writeLog(LogInfo, kLogTag, "从 GameListManager 加载游戏启动配置: %s", game.constData());
    }
    // An empty id means no launcher was chosen, so the configuration goes back without companions.
    if (launcher.id.isEmpty())
        return config;

    // All five fields are replaced, even by empty values, so settings of the login launcher do not
    // mix with those of the chosen one.
    config.registryPath = launcher.registryPath;
    config.registryValue = launcher.registryValue;
    config.relativePath = launcher.relativePath;
    config.launcherProcessName = launcher.processName;
    config.arguments = launcher.arguments;
    writeLog(LogInfo, kLogTag, "按选中启动器覆盖启动配置: game=%s launcher=%s(%s)",
             game.constData(), qUtf8Printable(launcher.id), qUtf8Printable(launcher.displayName));

    for (const game::GameLauncherExecutable& executable : launcher.additionalExecutables) {
        const QString path =
            resolve(executable.registryPath, executable.registryValue, executable.relativePath,
                    executable.processName, executable.fallbackPaths);
        if (path.isEmpty()) {
            writeLog(LogInfo, kLogTag, "附加 exe 未安装，跳过: game=%s exe=%s", game.constData(),
                     qUtf8Printable(executable.relativePath));
            continue;
        }
        config.companions.append(
            {executable.relativePath, path, executable.arguments, executable.processName});
        writeLog(LogInfo, kLogTag, "解析附加 exe: game=%s exe=%s -> %s", game.constData(),
                 qUtf8Printable(executable.relativePath), qUtf8Printable(path));
    }

    // Gives the first fitting entry or null. The pointer leads into the card's own list, so it is
    // valid only as long as the card is.
    const auto findLauncher =
        [&card](const std::function<bool(const game::GameLauncherEntry&)>& fits)
        -> const game::GameLauncherEntry* {
        for (const game::GameLauncherEntry& each : card.launchers) {
            if (fits(each))
                return &each;
        }
        return nullptr;
    };
    for (const QString& companionId : launcher.companionLauncherIds) {
        // A launcher that lists itself would otherwise be added as its own companion.
        if (companionId == launcher.id)
            continue;
        const auto* companion = findLauncher(
            [&companionId](const game::GameLauncherEntry& each) { return each.id == companionId; });
        if (!companion) {
            writeLog(LogWarning, kLogTag, "关联启动器未找到，跳过: game=%s companion=%s",
                     game.constData(), qUtf8Printable(companionId));
            continue;
        }
        const QString path = resolve(*companion);
        if (path.isEmpty()) {
            writeLog(LogInfo, kLogTag, "关联启动器未安装，跳过: game=%s companion=%s(%s)",
                     game.constData(), qUtf8Printable(companionId),
                     qUtf8Printable(companion->displayName));
            continue;
        }
        config.companions.append({companionId, path, companion->arguments, companion->processName});
        writeLog(LogInfo, kLogTag, "解析关联启动器: game=%s companion=%s -> %s", game.constData(),
                 qUtf8Printable(companionId), qUtf8Printable(path));
    }

    for (const game::GameLauncherEntrance& link : launcher.linkLaunchers) {
        const QString& name = link.executableName;
        if (name.isEmpty())
            continue;
        // Links come last so that they can be checked against everything gathered so far, earlier
        // links included. Case is ignored: a companion with process name "Tool.exe" makes a link
        // to "tool.EXE" drop out.
        const bool added = std::ranges::any_of(config.companions, [&name](const auto& companion) {
            return companion.processName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (added)
            continue;
        // A link is looked up by its executable name alone, so the path data and arguments come
        // from the launcher entry whose relative path or process name equals it.
        const auto* linked = findLauncher([&name](const game::GameLauncherEntry& each) {
            return each.relativePath.compare(name, Qt::CaseInsensitive) == 0
                   || each.processName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!linked) {
            writeLog(LogInfo, kLogTag, "连带 exe 未在 launchers 中登记，跳过: game=%s exe=%s",
                     game.constData(), qUtf8Printable(name));
            continue;
        }
        const QString path = resolve(*linked);
        if (path.isEmpty()) {
            writeLog(LogInfo, kLogTag, "连带 exe 未安装，跳过: game=%s exe=%s", game.constData(),
                     qUtf8Printable(name));
            continue;
        }
        // The first field names the companion by its source: the executable name here, the
        // launcher id for companion launchers and the relative path for extra executables.
        config.companions.append({name, path, linked->arguments, linked->processName});
        writeLog(LogInfo, kLogTag, "解析连带 exe: game=%s launcher=%s exe=%s -> %s",
                 game.constData(), qUtf8Printable(launcher.id), qUtf8Printable(name),
                 qUtf8Printable(path));
    }
    return config;
}

}
