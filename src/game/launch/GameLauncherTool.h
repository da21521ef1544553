#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumiaro::game {

class ProcessSnapshot;

/// A program started before a game's launcher.
struct CompanionLauncher {
    QString name;
    QString path;
    QStringList arguments;
    /// When it names a running process, the companion is not started again.
    QString processName;
};

/// What the tool starts, from the game's card and the launcher the user chose.
struct GameLaunchConfig {
    QString gameId;
    QString processName;
    QString gameName;
    /// With its root: "HKEY_CURRENT_USER\…", "HKLM\…" and so on.
    QString registryPath;
    /// Empty for the key's default value.
    QString registryValue;
    /// Under the folder that the registry value names; either separator.
    QString relativePath;
    QString launcherProcessName;
    QStringList arguments;
    QList<CompanionLauncher> companions;
};

/// Starts one known game at the user's request: its companions, then its login launcher found
/// through the registry, else a program the user picks. One tool serves one launch.
class GameLauncherTool : public QObject {
    Q_OBJECT

public:
    struct LaunchResult {
        bool success = false;
        QString message;
        QString launcherPath;
        QString method;
    };

    explicit GameLauncherTool(QObject* parent = nullptr);
    ~GameLauncherTool() override;

    /// Asks the user for a file (caption, start folder, filter) or a folder (caption, start
    /// folder); an empty answer is a cancel. The standard dialogs unless a test sets others.
    struct Pickers {
        std::function<QString(const QString&, const QString&, const QString&)> file;
        std::function<QString(const QString&, const QString&)> folder;
    };
    void setPickers(Pickers pickers) { m_pickers = std::move(pickers); }

    void setGameConfig(const GameLaunchConfig& config);
    const GameLaunchConfig& gameConfig() const { return m_config; }

    /// Runs to its end, modal file dialogs included.
    LaunchResult launch();

    /// Whether a process of that image name runs, ignoring case. Any thread.
    static bool isProcessRunning(const QString& executableName);
    /// The same, answered from `snapshot`, which it reads first if it has not yet; an empty name
    /// reads nothing. Each failed look is logged, as a failed reading of its own would be.
    static bool isProcessRunning(const QString& executableName, ProcessSnapshot& snapshot);
    /// The installed launcher's absolute path from a running process, the registry or the
    /// fallback folders, in that order; empty when none has it. Any thread.
    static QString resolveLauncherPath(const QString& registryPath, const QString& registryValue,
                                       const QString& relativePath, const QString& processName,
                                       const QStringList& fallbackPaths);

    /// The executable path in a registry value: quoted, or up to ".exe", or the whole text.
    static QString extractExePath(const QString& value);
    /// A text value under a full key path; empty for another root, a missing key or value.
    static QString readRegistryString(const QString& keyPath, const QString& valueName);
    /// The first executable file named `executableName` in `folder` or below it.
    static QString findExecutableInDir(const QString& folder, const QString& executableName);

signals:
    void gameLaunchStarted(const QString& gameName);
    /// The game already runs, so nothing is started; `notice` tells the user where to find it.
    /// Comes during launch(), which then finishes without gameLaunchFinished.
    void gameAlreadyRunning(const QString& notice);
    void gameLaunchFinished(const lumiaro::game::GameLauncherTool::LaunchResult& result);

private:
    LaunchResult startGame();
    LaunchResult launchViaRegistry();
    QString findLoginLauncher() const;
    LaunchResult launchByUserChoice();
    void startCompanions() const;

    static QString runningProcessImagePath(const QString& executableName);
    static QString probeRegistryLauncher(const QString& registryPath, const QString& registryValue,
                                         const QString& relativePart);
    static QString probeFallbackPaths(const QStringList& fallbackPaths,
                                      const QString& relativePart);
    static QString resolveShortcut(const QString& shortcut);

    GameLaunchConfig m_config;
    Pickers m_pickers;
};

}

Q_DECLARE_METATYPE(lumiaro::game::GameLauncherTool::LaunchResult)
