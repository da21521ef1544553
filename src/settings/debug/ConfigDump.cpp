#include "settings/debug/ConfigDump.h"

#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"

#include <QDateTime>

namespace lumiaro::ConfigDump {
namespace {

constexpr int kMaskAbove = 20;
constexpr int kMaskHead = 10;
constexpr int kMaskTail = 4;
constexpr qint64 kMillisecondsFrom = 1000000000000LL;
constexpr qint64 kDateFrom = 999999999LL;

struct Rule {
    const char* key;
    bool prefix;
    DumpValueKind kind;
};

const Rule kGlobalRules[] = {
    {"Environment/Value", false, DumpValueKind::Int},
    {"Login/rememberMe", false, DumpValueKind::Bool},
    {"RoomScene/DebugToolsEnabled", false, DumpValueKind::Bool},
    {"Auth/accessToken", false, DumpValueKind::MaskedText},
    {"Auth/refreshToken", false, DumpValueKind::MaskedText},
    {"Auth/accessTokenExpiry", false, DumpValueKind::Time},
    {"Auth/refreshTokenExpiry", false, DumpValueKind::Time},
    {"Auth/userInfo", false, DumpValueKind::Text},
    {"RoomScene/Debug/", true, DumpValueKind::Double},
    {"GameLaunch/", true, DumpValueKind::Text},
};

const Rule kUserRules[] = {
    {"currentAgentId", false, DumpValueKind::Text},
    {"permission_screen_record", false, DumpValueKind::Int},
    {"botVoiceVolume", false, DumpValueKind::Int},
    {"autoGameModeEnabled", false, DumpValueKind::Bool},
    {"floatWindowVisible", false, DumpValueKind::Bool},
    {"floatWindowMinimized", false, DumpValueKind::Bool},
    {"skinDesktopSyncEnabled", false, DumpValueKind::Bool},
    {"randomSkinEnabled", false, DumpValueKind::Bool},
    {"speakerEnabled", false, DumpValueKind::Bool},
    {"SettingsSync/Pushed/", true, DumpValueKind::Bool},
    {"AddFriendGuide/shown_", true, DumpValueKind::Bool},
    {"NoviceTutorial/shown", false, DumpValueKind::Bool},
    {"PromotionVideo/played", false, DumpValueKind::Bool},
    {"TutorialCarousel/shown", false, DumpValueKind::Bool},
    {"Passport/shown", false, DumpValueKind::Bool},
    {"InspirationToast/shown", false, DumpValueKind::Bool},
    {"AvatarZoom/", true, DumpValueKind::Text},
    {"FloatMiniMenuPos/", true, DumpValueKind::Text},
    {"Hotkey/", true, DumpValueKind::Text},
    {"PetStyle/", true, DumpValueKind::Int},
};

template <std::size_t N>
std::optional<DumpValueKind> match(const Rule (&rules)[N], const QString& key)
{
    for (const Rule& rule : rules) {
        if (!rule.prefix && key == QLatin1String(rule.key))
            return rule.kind;
    }
    for (const Rule& rule : rules) {
        if (rule.prefix && key.startsWith(QLatin1String(rule.key)))
            return rule.kind;
    }
    return std::nullopt;
}

QString withoutUser(const QString& key)
{
    const qsizetype slash = key.indexOf('/');
    return slash < 0 ? key : key.mid(slash + 1);
}

QString emptyMarked(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(空串)") : text;
}

ConfigDumpEntry entryOf(const QvstStore& store, const QString& key, const QString& shownKey,
                        DumpValueKind kind)
{
    ConfigDumpEntry entry{shownKey, {}, {}};
    switch (kind) {
    case DumpValueKind::Bool:
        entry.displayValue = store.getBool(key) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case DumpValueKind::Int:
        entry.displayValue = QString::number(store.getInt(key));
        break;
    case DumpValueKind::Time:
        entry.displayValue = timeText(key, store.getInt64(key));
        break;
    case DumpValueKind::Double:
        entry.displayValue = QString::number(store.getDouble(key), 'g', 6);
        break;
    case DumpValueKind::Text: {
        const QString text = store.getString(key);
        entry.displayValue = emptyMarked(text);
        entry.copyValue = text;
        return entry;
    }
    case DumpValueKind::MaskedText:
        entry.displayValue = emptyMarked(maskText(store.getString(key)));
        break;
    case DumpValueKind::Raw:
        entry.displayValue = store.dump(key);
        break;
    }
    entry.copyValue = entry.displayValue;
    return entry;
}

}

DumpValueKind classifyGlobal(const QString& key)
{
    return match(kGlobalRules, key).value_or(DumpValueKind::Raw);
}

DumpValueKind classifyUser(const QString& key)
{
    const QString local = withoutUser(key);
    if (const auto kind = match(kUserRules, local))
        return *kind;
    if (local.startsWith(QLatin1String("Skin/"))) {
        if (local.endsWith(QLatin1String("/material")))
            return DumpValueKind::Raw;
        if (local.endsWith(QLatin1String("/expireMs")))
            return DumpValueKind::Time;
        if (local.endsWith(QLatin1String("/expireSource")))
            return DumpValueKind::Int;
        return DumpValueKind::Text;
    }
    return DumpValueKind::Raw;
}

QString maskText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A short token is a whole secret all the same: only its length is shown.
    if (text.size() <= kMaskAbove)
        return QStringLiteral("… (len=%1)").arg(text.size());
    return QStringLiteral("%1…%2 (len=%3)")
        .arg(text.left(kMaskHead), text.right(kMaskTail))
        .arg(text.size());
}

QString timeText(const QString& key, qint64 value)
{
    if (value > 0
        && (key.endsWith(QLatin1String("Expiry")) || key.endsWith(QLatin1String("expireMs")))) {
        const qint64 seconds = value < kMillisecondsFrom ? value : value / 1000;
        if (seconds > kDateFrom)
            return QStringLiteral("%1 (%2)").arg(value).arg(
                QDateTime::fromSecsSinceEpoch(seconds).toString(
                    QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return QString::number(value);
}

ConfigDumpSection dumpStore(const QString& title, const QvstStore& store, bool userScoped)
{
    ConfigDumpSection section{title, {}, {}};
    if (!store.isAvailable()) {
        section.note = QStringLiteral("(实例不可用)");
        return section;
    }
    QStringList keys = store.allKeys();
    if (keys.isEmpty()) {
        section.note = QStringLiteral("(无数据)");
        return section;
    }
    keys.sort(Qt::CaseSensitive);
    for (const QString& key : std::as_const(keys)) {
        const DumpValueKind kind = userScoped ? classifyUser(key) : classifyGlobal(key);
        section.entries.append(entryOf(store, key, userScoped ? withoutUser(key) : key, kind));
    }
    return section;
}

QList<ConfigDumpSection> dumpAll()
{
    QvstConfig& config = QvstConfig::instance();
    return {dumpStore(QStringLiteral("全局共享 lumiaro_global"), config.globalStore(), false),
            dumpStore(QStringLiteral("用户维度 lumiaro_user"), config.userStore(), true)};
}

QString copyAllText(const QList<ConfigDumpSection>& sections, const QString& rootDir)
{
    QString text = QStringLiteral("QVST 根目录: %1（AES-256 加密）\n").arg(rootDir);
    for (const ConfigDumpSection& section : sections) {
        text +=
            QStringLiteral("\n── %1（%2 项）──\n").arg(section.title).arg(section.entries.size());
        if (!section.note.isEmpty()) {
            text += QStringLiteral("  %1\n").arg(section.note);
            continue;
        }
        for (const ConfigDumpEntry& entry : section.entries)
            text += QStringLiteral("%1 = %2\n").arg(entry.key, entry.copyValue);
    }
    return text;
}

}
