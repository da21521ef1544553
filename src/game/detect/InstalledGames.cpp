#include "game/detect/InstalledGames.h"

#include "game/detect/RegistryKeys.h"
#include "platform/EnvironmentText.h"
#include "platform/WindowsPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace lumiaro::game::installed {
namespace {

using registry_keys::Root;
using registry_keys::View;

struct Key {
    Root root;
    QString subKey;
    View view;
};

/// The room an install path has once its variables are expanded, the character that ends it
/// included.
constexpr int kMostExpandedLength = 520;
const QString kUninstall =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QStringList kInstallValueNames = {
    "InstallLocation", "InstallPath",     "InstallDir",           "Path",
    "RootPath",        "GamePath",        "ClientPath",           "ExePath",
    "DisplayIcon",     "UninstallString", "QuietUninstallString",
};

const std::vector<KnownGame>& table()
{
    static const std::vector<KnownGame> games = {
        {1,
         "锋线誓约",
         {"live/ShooterGame/Binaries/Win64/KORVESSA-Win64-Shipping.exe",
          "ShooterGame/Binaries/Win64/KORVESSA-Win64-Shipping.exe"},
         {"live/KORVESSA.exe", "KORVESSA.exe", "Launcher/Launcher.exe",
          "Brask Client/BraskClientServices.exe"},
         5},
        {4,
         "星弧战域",
         {"Game/Aster Dominion.exe", "DominionClient/DominionClient.exe"},
         {"DominionClient/DominionClient.exe", "RVNX/Client.exe"},
         4},
        {3, "CS2", {"game/bin/win64/cs2.exe"}, {}, 4},
        {5,
         "影之刃零",
         {"platform/steam/PBZ.exe", "platform/vexora/PBZ.exe", "platform/epic/PBZ.exe",
          "steam/PBZ.exe", "PBZ.exe"},
         {"steam/PBZ.exe", "PBZ.exe"},
         4},
    };
    return games;
}

/// A path written the Windows way as this system's file.
QString localPath(const QString& path)
{
    return QString::fromStdString(platform::windows_paths::toLocal(path.toStdString()).string());
}

Key uninstallKey(Root root, const QString& name, View view)
{
    return {root, kUninstall + "\\" + name, view};
}

/// Each game's own keys, and the names its uninstall entries show.
struct RegistryPlaces {
    std::vector<Key> keys;
    QStringList displayNames;
};

RegistryPlaces registryPlaces(int gameId)
{
    const Root lm = Root::LocalMachine;
    const Root cu = Root::CurrentUser;
    switch (gameId) {
    case 1:
        return {{uninstallKey(lm, "锋线誓约", View::Bits32),
                 uninstallKey(lm, "锋线誓约", View::Bits64),
                 uninstallKey(cu, "锋线誓约", View::Default),
                 uninstallKey(lm, "Lisk_2001626", View::Bits32),
                 uninstallKey(cu, "Brask Game korvessa.live", View::Default),
                 {cu, "SOFTWARE\\Corvane\\korvessa", View::Default},
                 {lm, "SOFTWARE\\Corvane\\korvessa", View::Bits32},
                 {cu, "SOFTWARE\\Corvane\\锋线誓约", View::Default}},
                {"锋线誓约", "KORVESSA"}};
    case 3:
        return {{uninstallKey(lm, "Steam App 730", View::Bits64),
                 uninstallKey(lm, "Steam App 730", View::Bits32),
                 uninstallKey(cu, "Steam App 730", View::Default)},
                {"Counter-Strike 2", "Counter-Strike: Global Offensive", "反恐精英：全球攻势"}};
    case 4:
        return {{uninstallKey(lm, "星弧战域", View::Bits32),
                 uninstallKey(lm, "星弧战域", View::Bits64),
                 uninstallKey(cu, "星弧战域", View::Default),
                 uninstallKey(lm, "Lisk_26", View::Bits32),
                 {cu, "SOFTWARE\\Corvane\\XDM", View::Default},
                 {lm, "SOFTWARE\\Corvane\\XDM", View::Bits32},
                 {lm, "SOFTWARE\\Corvane\\XDM", View::Bits64}},
                {"星弧战域"}};
    case 5:
        return {{uninstallKey(lm, "Steam App 4115450", View::Bits64),
                 uninstallKey(lm, "Steam App 4115450", View::Bits32),
                 uninstallKey(cu, "Steam App 4115450", View::Default),
                 uninstallKey(lm, "影之刃零", View::Bits32),
                 uninstallKey(lm, "影之刃零", View::Bits64),
                 uninstallKey(cu, "影之刃零", View::Default)},
                {"Phantom Blade Zero", "影之刃零"}};
    default:
        return {};
    }
}

void appendNew(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value))
        list.append(value);
}

void collectInstallValues(const Key& key, QStringList& values)
{
    for (const QString& name : kInstallValueNames)
        appendNew(values, registry_keys::read(key.root, key.subKey, key.view, name).trimmed());
}

QStringList collectValuesFromKeys(const std::vector<Key>& keys)
{
    QStringList values;
    for (const Key& key : keys)
        collectInstallValues(key, values);
    return values;
}

QStringList collectValuesByDisplayName(const QStringList& names)
{
    QStringList values;
    const Key roots[] = {{Root::LocalMachine, kUninstall, View::Bits32},
                         {Root::LocalMachine, kUninstall, View::Bits64},
                         {Root::CurrentUser, kUninstall, View::Default}};
    for (const Key& root : roots) {
        for (const QString& entry : registry_keys::subKeys(root.root, root.subKey, root.view)) {
            const Key key{root.root, root.subKey + "\\" + entry, root.view};
            const QString shown =
                registry_keys::read(key.root, key.subKey, key.view, "DisplayName").trimmed();
            if (shown.isEmpty())
                continue;
            for (const QString& name : names) {
                if (shown.contains(name, Qt::CaseInsensitive)) {
                    collectInstallValues(key, values);
                    break;
                }
            }
        }
    }
    return values;
}

QString folderOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : info.absolutePath();
}

/// The root of the file system, or a folder that stands for a drive's root.
bool isDriveRoot(const QDir& folder)
{
    if (folder.isRoot())
        return true;
    const QString here = QDir::cleanPath(folder.absolutePath());
    for (const auto& drive : platform::windows_paths::drives()) {
        if (QDir::cleanPath(QString::fromStdString(drive.folder.string())) == here)
            return true;
    }
    return false;
}

/// How a candidate is written. A path composed of folders already found is taken as it stands:
/// read as a registry text it would lose all after a comma in a folder's name.
enum class Written { AsRegistryText, AsPath };

std::optional<InstalledGameRecord> probeInstallCandidate(const QString& candidate,
                                                         const KnownGame& game, Source source,
                                                         Written written)
{
    const QString path = written == Written::AsPath ? QDir::cleanPath(localPath(candidate))
                                                    : normalizeInstallPath(candidate);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QDir folder(folderOf(path));
    for (int level = 0; level <= game.maxParentLevels; ++level) {
        const QString here = QDir::cleanPath(folder.absolutePath());
        if (here.isEmpty())
            return std::nullopt;
        const auto firstFile = [&here](const QStringList& relatives) {
            for (const QString& relative : relatives) {
                const QFileInfo file(here + "/" + relative);
                if (file.exists() && file.isFile())
                    return QDir::cleanPath(file.absoluteFilePath());
            }
            return QString();
        };
        const QString executable = firstFile(game.gameExecutables);
        if (!executable.isEmpty()) {
            return InstalledGameRecord{game.gameId, true,       game.displayName,
                                       here,        executable, firstFile(game.launcherExecutables),
                                       source};
        }
        if (isDriveRoot(folder) || !folder.cdUp())
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<InstalledGameRecord> firstHit(const QStringList& candidates, const KnownGame& game,
                                            Source source,
                                            Written written = Written::AsRegistryText)
{
    for (const QString& candidate : candidates) {
        if (auto record = probeInstallCandidate(candidate, game, source, written))
            return record;
    }
    return std::nullopt;
}

std::optional<InstalledGameRecord> probeRegistry(const KnownGame& game)
{
    const RegistryPlaces places = registryPlaces(game.gameId);
    if (auto record = firstHit(collectValuesFromKeys(places.keys), game, Source::Registry))
        return record;
    return firstHit(collectValuesByDisplayName(places.displayNames), game, Source::Registry);
}

/// The drive that holds the system, as the compatibility layer maps it.
QString systemDriveRoot()
{
    return QString::fromStdString(platform::windows_paths::toLocal("C:\\").string());
}

QStringList vexoraLibraryRoots()
{
    const QStringList values = collectValuesFromKeys({
        {Root::CurrentUser, "SOFTWARE\\Corvane\\Vexora", View::Default},
        {Root::LocalMachine, "SOFTWARE\\Corvane\\Vexora", View::Bits32},
        {Root::LocalMachine, "SOFTWARE\\Corvane\\Vexora", View::Bits64},
        {Root::CurrentUser, "SOFTWARE\\Corvane\\Vxo", View::Default},
        uninstallKey(Root::LocalMachine, "Vexora", View::Bits32),
    });
    QStringList libraries;
    for (const QString& value : values) {
        const QString path = normalizeInstallPath(value);
        if (path.isEmpty())
            continue;
        const QString folder = folderOf(path);
        if (!QFileInfo(folder).isDir())
            continue;
        QStringList candidates{systemDriveRoot() + "/VexoraApps"};
        QDir parent(folder);
        if (!isDriveRoot(parent) && parent.cdUp())
            candidates.append(parent.absoluteFilePath("VexoraApps"));
        for (const QString& candidate : candidates) {
            if (QFileInfo(candidate).isDir())
                appendNew(libraries, candidate);
        }
    }
    return libraries;
}

QStringList braskInstallPaths()
{
    QStringList paths;
    const QString programData = qEnvironmentVariable("ProgramData", "C:/ProgramData");
    const QString base = normalizeInstallPath(programData) + "/Brask Games";
    if (!QFileInfo(base).isDir())
        return paths;
    QFile installs(base + "/BraskClientInstalls.json");
    if (QFileInfo(installs).isFile() && installs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QJsonDocument document = QJsonDocument::fromJson(installs.readAll());
        for (const QJsonValue& value : document.object()) {
            if (value.isString())
                paths.append(value.toString());
            for (const QJsonValue& inner : value.toObject()) {
                if (inner.isString())
                    paths.append(inner.toString());
            }
        }
    }
    static const QRegularExpression installLine(
        QStringLiteral(R"x(^\s*product_install_(?:full_path|root)\s*:\s*"?([^\r\n"]+)"?\s*$)x"),
        QRegularExpression::MultilineOption);
    const QDir metadata(base + "/Metadata");
    if (!metadata.exists())
        return paths;
    for (const QString& product :
         metadata.entryList({"korvessa*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QDir folder(metadata.filePath(product));
        for (const QString& name :
             folder.entryList({"*.yaml", "*.yml"}, QDir::Files, QDir::Unsorted)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : installLine.globalMatch(text))
                appendNew(paths, match.captured(1).trimmed());
        }
    }
    return paths;
}

void addSteamRoot(QStringList& roots, const QString& value)
{
    const QString path = normalizeInstallPath(value);
    if (path.isEmpty())
        return;
    const QString folder = QDir::cleanPath(folderOf(path));
    if (QFileInfo(folder).isDir())
        appendNew(roots, folder);
}

/// Steam as the registry names it, and where it lives on this system.
QStringList steamRoots()
{
    QStringList roots;
    const Key keys[] = {{Root::CurrentUser, "SOFTWARE\\Valve\\Steam", View::Default},
                        {Root::LocalMachine, "SOFTWARE\\Valve\\Steam", View::Bits32},
                        {Root::LocalMachine, "SOFTWARE\\Valve\\Steam", View::Bits64}};
    for (const Key& key : keys) {
        for (const char* name : {"SteamPath", "InstallPath", "SteamExe"})
            addSteamRoot(roots, registry_keys::read(key.root, key.subKey, key.view, name));
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = QDir::homePath();
    for (const QString& folder : {data + "/Steam", home + "/.steam/steam", home + "/.steam/root"}) {
        const QFileInfo info(folder);
        if (info.isDir())
            appendNew(roots, QDir::cleanPath(info.canonicalFilePath()));
    }
    return roots;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList steamGameFolders(const QString& appId, const QStringList& fallbackNames)
{
    static const QRegularExpression libraryLine(QStringLiteral(R"x("(?:path|\d+)"\s+"([^"]+)")x"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression installDir(QStringLiteral(R"x("installdir"\s+"([^"]+)")x"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QStringList roots = steamRoots();
    QStringList libraries = roots;
    for (const QString& root : roots) {
        for (const char* file : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
            const QString text = readText(root + "/" + file);
            for (const auto& match : libraryLine.globalMatch(text)) {
                // The file escapes each backslash; the path is taken as written, commas too.
                QString path = match.captured(1);
                path.replace(QStringLiteral("\\\\"), QStringLiteral("/"));
                path = QDir::cleanPath(localPath(path));
                if (!path.isEmpty() && QFileInfo::exists(path))
                    appendNew(libraries, path);
            }
        }
    }
    QStringList folders;
    for (const QString& library : std::as_const(libraries)) {
        const QString steamapps = library + "/steamapps";
        if (!QFileInfo(steamapps).isDir())
            continue;
        const QString manifest = readText(steamapps + "/appmanifest_" + appId + ".acf");
        const QString name = installDir.match(manifest).captured(1).trimmed();
        if (!name.isEmpty())
            appendNew(folders, steamapps + "/common/" + name);
        for (const QString& fallback : fallbackNames)
            appendNew(folders, steamapps + "/common/" + fallback);
    }
    return folders;
}

std::optional<InstalledGameRecord> probePlatformLibraries(const KnownGame& game)
{
    // The library folders are composed of folders already found; the client's own records
    // are texts as it wrote them, tested after them.
    QStringList folders;
    QStringList written;
    const auto underVexora = [&folders](const QStringList& names) {
        for (const QString& root : vexoraLibraryRoots()) {
            for (const QString& name : names)
                folders.append(root + "/" + name);
        }
    };
    switch (game.gameId) {
    case 1:
        underVexora({"锋线誓约", "KORVESSA"});
        written = braskInstallPaths();
        break;
    case 3:
        folders = steamGameFolders("730", {"Counter-Strike Global Offensive"});
        break;
    case 4:
        underVexora({"星弧战域", "Aster Dominion"});
        break;
    case 5:
        folders = steamGameFolders("4115450", {"PBZ", "Phantom Blade Zero", "影之刃零"});
        underVexora({"影之刃零", "PBZ", "Phantom Blade Zero"});
        break;
    default:
        break;
    }
    if (auto record = firstHit(folders, game, Source::Libraries, Written::AsPath))
        return record;
    return firstHit(written, game, Source::Libraries);
}

QStringList commonFolders(int gameId)
{
    const auto steam = [](const QString& game) {
        QStringList folders;
        for (const char* root :
             {"SteamLibrary", "Steam", "Program Files (x86)/Steam", "Program Files/Steam",
              "蒸汽平台", "Program Files (x86)/SteamChina", "Games/Steam"})
            folders.append(QString::fromUtf8(root) + "/steamapps/common/" + game);
        return folders;
    };
    switch (gameId) {
    case 1:
        return {"VexoraApps/锋线誓约",
                "Program Files/VexoraApps/锋线誓约",
                "Program Files (x86)/VexoraApps/锋线誓约",
                "锋线誓约",
                "KORVESSA",
                "Brask Games/KORVESSA",
                "Games/锋线誓约",
                "Program Files/Corvane/锋线誓约"};
    case 3:
        return steam("Counter-Strike Global Offensive");
    case 4:
        return {"VexoraApps/星弧战域",
                "Program Files/VexoraApps/星弧战域",
                "Program Files (x86)/VexoraApps/星弧战域",
                "星弧战域",
                "Games/星弧战域",
                "Program Files/Corvane/星弧战域",
                "Program Files (x86)/Corvane/星弧战域"};
    case 5:
        return steam("PBZ")
               + QStringList{"VexoraApps/影之刃零",
                             "Program Files/VexoraApps/影之刃零",
                             "Program Files (x86)/VexoraApps/影之刃零",
                             "PBZ",
                             "Phantom Blade Zero",
                             "影之刃零"};
    default:
        return {};
    }
}

std::optional<InstalledGameRecord> probeCommonFolders(const KnownGame& game)
{
    const QStringList folders = commonFolders(game.gameId);
    for (const auto& drive : platform::windows_paths::drives()) {
        const QString root = QString::fromStdString(drive.folder.string());
        for (const QString& folder : folders) {
            if (auto record = probeInstallCandidate(root + "/" + folder, game,
                                                    Source::CommonFolders, Written::AsPath))
                return record;
        }
    }
    return std::nullopt;
}

}

std::optional<KnownGame> knownGame(int gameId)
{
    for (const KnownGame& game : table()) {
        if (game.gameId == gameId)
            return game;
    }
    return std::nullopt;
}

QString normalizeInstallPath(const QString& input)
{
    static const QRegularExpression executable(
        QStringLiteral(R"x(^([A-Za-z]:[\\/].*?\.exe)\b.*$)x"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith('"')) {
        const qsizetype close = text.indexOf('"', 1);
        if (close >= 2)
            text = text.mid(1, close - 1).trimmed();
        else
            text.remove('"');
    } else if (const auto match = executable.match(text); match.hasMatch()) {
        text = match.captured(1).trimmed();
    } else if (const qsizetype comma = text.lastIndexOf(','); comma >= 3) {
        text = text.left(comma).trimmed();
    }
    if (text.contains('%')) {
        const QString expanded =
            QString::fromStdString(platform::expandEnvironmentVariables(text.toStdString()));
        // An expansion too long for a path keeps the text as written.
        if (expanded.size() + 1 < kMostExpandedLength)
            text = expanded;
    }
    text = localPath(text);
    while (text.endsWith('/') && text.size() > 1)
        text.chop(1);
    return text;
}

std::optional<InstalledGameRecord> detectInstalledGame(int gameId)
{
    const auto game = knownGame(gameId);
    if (!game)
        return std::nullopt;
    if (auto record = probeRegistry(*game))
        return record;
    if (auto record = probePlatformLibraries(*game))
        return record;
    return probeCommonFolders(*game);
}

std::vector<InstalledGameRecord> scanInstalledGames()
{
    std::vector<InstalledGameRecord> records;
    records.reserve(4);
    for (const int id : {1, 3, 4, 5}) {
        if (auto record = detectInstalledGame(id))
            records.push_back(std::move(*record));
        else
            records.push_back({id, false, knownGame(id)->displayName, {}, {}, {}, Source::None});
    }
    return records;
}

QString installedGameIds(const std::vector<InstalledGameRecord>& records)
{
    QStringList ids;
    for (const InstalledGameRecord& record : records) {
        if (record.installed && record.gameId != 0)
            ids.append(QString::number(record.gameId));
    }
    return ids.join(',');
}

}
