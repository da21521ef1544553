/*
 * Supplies the lobby scene with its background URL, the user's name and membership rights, custom
 * button icons and debug values. Background and rights are each resolved, compared with the last
 * value sent and announced by signal when they differ, so repeated refreshes stay quiet. Icon
 * uploads are answered twice: the returned string is empty on success or a message for the user,
 * and a signal carries the new image URL. Public entry points that reach into other services or
 * the disk run their work through guarded, with a log tag and a description of what failed.
 * setCommerce has to precede refreshUserRights for membership data to be included; without it the
 * user name alone is filled in.
 */
#include "roomscene/RoomSceneService.h"

#include "commerce/CommerceService.h"
#include "core/config/ConfigKeys.h"
#include "core/config/GlobalConfig.h"
#include "core/config/QvstConfig.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "pet/skin/CurrentSkin.h"
#include "proto/e_common.pb.h"
#include "roomscene/Guard.h"
#include "ui/files/UploadLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <array>

namespace lumiaro::roomscene {
namespace {

using namespace Qt::StringLiterals;

constexpr char kTag[] = "RoomSceneSvc";

// Indexed by the numeric value of ButtonType, so the order must match the enum: value 1 gives
// "chat". A list shorter than kButtonTypeCount still compiles and leaves null pointers at its end.
// No entry may equal the start of another up to an underscore: a plain "card" would make the
// cleanup pattern "card_*" match the card_badge files as well.
constexpr std::array<const char*, RoomSceneService::kButtonTypeCount> kPrefixes = {
    "switch_role", "chat", "cat", "feedback", "card_badge", "card_entry", "card_bg",
};

// Both the reader and the writer of debug values build their key here, so a value is found again
// under the name it was stored with.
QString debugKey(const QString& key)
{
    return QString(ConfigKeys::RoomSceneDebugParam).arg(key);
}

}

RoomSceneService::RoomSceneService(QObject* parent)
    : QObject(parent)
{
}

QString RoomSceneService::toQmlImageUrl(const QString& path)
{
    if (path.isEmpty())
        return {};
    // A Qt resource path becomes a URL by prefixing the scheme: ":/a/b.png" turns into
    // "qrc:/a/b.png".
    if (path.startsWith(u":/"))
        return QStringLiteral("qrc") + path;
    for (const char* scheme : {"qrc:", "http://", "https://", "file:"}) {
        if (path.startsWith(QLatin1StringView(scheme)))
            return path;
    }
    return QUrl::fromLocalFile(path).toString();
}

const QSet<QString>& RoomSceneService::allowedIconSuffixes()
{
    // Computed once, at the first call, and kept for the life of the process. Image format
    // plug-ins are found through the application object, so that first call must come after it is
    // created.
    static const QSet<QString> allowed = [] {
        QSet<QString> supported;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            supported.insert(QString::fromLatin1(format).toLower());
        // The two spellings name one format, so a decoder listed under either admits files with
        // both suffixes.
        if (supported.contains(u"jpg"_s) || supported.contains(u"jpeg"_s))
            supported.unite({u"jpg"_s, u"jpeg"_s});
        QSet<QString> result;
        for (const char* suffix : {"png", "jpg", "jpeg", "bmp", "gif", "webp"}) {
            if (supported.contains(QLatin1StringView(suffix)))
                result.insert(QString::fromLatin1(suffix));
        }
        return result;
    }();
    return allowed;
}

QString RoomSceneService::unsupportedFormatMessage()
{
    QStringList names;
    for (const QString& suffix : allowedIconSuffixes())
        names.append(suffix.toUpper());
    // QSet has no defined order; sorting keeps the wording the same from run to run, such as "BMP
    // / GIF / PNG".
    std::sort(names.begin(), names.end());
    return QStringLiteral("不支持的图片格式，请选择 %1 文件").arg(names.join(u" / "_s));
}

QString RoomSceneService::iconsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/icons"_s;
}

QString RoomSceneService::filePrefix(ButtonType type)
{
    // A value outside the enum's range yields an empty prefix instead of reading past the table.
    const int index = int(type);
    return index >= 0 && index < kButtonTypeCount ? QString::fromLatin1(kPrefixes[index])
                                                  : QString();
}

void RoomSceneService::refreshBackground(const QString& agentId, AgentInfoManager& agents)
{
    // Held in a local because guarded receives a bare pointer into it, which must stay valid for
    // the whole call.
    const QByteArray what = "refreshBackground failed, agentId=" + agentId.toUtf8();
    guarded(kTag, what.constData(), [&] {
        const QString picture = botskin::resolveAgentBackgroundMedia(agentId, agents).second;
        const QString url = toQmlImageUrl(picture);
        if (url == m_lastBackgroundUrl)
            return;
        // Stored before the signal goes out, so a directly connected slot that refreshes again
        // with the same result stops at the comparison above.
        m_lastBackgroundUrl = url;
        emit backgroundResolved(url);
    });
}

// A null info means the privileges are not known yet: hasPrivilege is left unset while the name is
// still filled in. The name is read from the session at each call, so a changed name alone is
// enough to trigger a new announcement.
RoomSceneService::Rights RoomSceneService::rightsFrom(const commerce::PrivilegeInfos* info)
{
    Rights rights;
    if (info) {
        rights.hasPrivilege = true;
        rights.isVip = info->isVip;
        rights.vipExpireText = info->vipExpireTimeText;
    }
    rights.userName = QString::fromStdString(UserSession::instance().userInfo().name());
    return rights;
}

void RoomSceneService::announce(const Rights& rights)
{
    if (rights == m_lastRights)
        return;
    m_lastRights = rights;
    emit userRightsChanged(rights.userName, rights.hasPrivilege, rights.isVip,
                           rights.vipExpireText);
}

void RoomSceneService::setCommerce(CommerceService* commerce)
{
    m_commerce = commerce;
}

void RoomSceneService::refreshUserRights()
{
    guarded(kTag, "refreshUserRights failed", [&] {
        CommerceService* commerce = m_commerce;
        if (commerce && !m_privilegeSignalConnected) {
            // Connected before the fetch below is started, so that its answer cannot arrive
            // unheard. The flag keeps later refreshes from connecting again.
            connect(commerce, &CommerceService::privilegeInfosUpdated, this,
                    &RoomSceneService::onPrivilegeInfosUpdated, Qt::UniqueConnection);
            m_privilegeSignalConnected = true;
        }
        const bool cached = commerce && commerce->hasPrivilegeInfos();
        if (commerce && !cached)
            commerce->ensureFetchPrivilegeInfos({}, {});
        // Without cached data this announces the name at once; onPrivilegeInfosUpdated follows
        // with the full rights when they arrive.
        announce(rightsFrom(cached ? &commerce->privilegeInfos() : nullptr));
    });
}

void RoomSceneService::onPrivilegeInfosUpdated(commerce::PrivilegeInfos info)
{
    guarded(kTag, "onPrivilegeInfosUpdated failed", [&] { announce(rightsFrom(&info)); });
}

// The message handed to guarded is the result when copying throws; expected failures return their
// own text from copyButtonImage.
QString RoomSceneService::uploadButtonImage(ButtonType type, const QString& fileUrl)
{
    const QByteArray what = "uploadButtonImage failed, type=" + QByteArray::number(int(type));
    return guarded(kTag, what.constData(), QStringLiteral("图标上传失败，请稍后重试"),
                   [&] { return copyButtonImage(type, fileUrl); });
}

QString RoomSceneService::copyButtonImage(ButtonType type, const QString& fileUrl)
{
    // toLocalFile gives an empty string for anything but a file: URL, so a bare path such as
    // "/tmp/a.png" is refused by the next check.
    const QString path = QUrl(fileUrl).toLocalFile();
    const QFileInfo source(path);
    if (path.isEmpty() || !source.isFile())
        return QStringLiteral("文件路径无效，请重新选择");

    const QString suffix = source.suffix().toLower();
    if (!allowedIconSuffixes().contains(suffix)) {
        writeLog(LogWarning, kTag, "icon-suffix-rejected: suffix=%s", qUtf8Printable(suffix));
        return unsupportedFormatMessage();
    }
    // The suffix is just a name; canRead looks at the content and turns away, say, a text file
    // renamed to .png. It does not decode the whole picture.
    if (!QImageReader(path).canRead()) {
        writeLog(LogWarning, kTag, "icon-decode-failed: 文件无法解码, file=%s",
                 qUtf8Printable(path));
        return QStringLiteral("图片内容无法解析，请更换文件后重试");
    }
    // A file of exactly kMaxIconBytes is still accepted.
    if (source.size() > kMaxIconBytes)
        return sizeLimitMessage(QStringLiteral("图片"));

    const QString folder = iconsFolder();
    if (!QDir().mkpath(folder)) {
        writeLog(LogWarning, kTag, "copy-failed: 无法创建 icons 目录, dir=%s",
                 qUtf8Printable(folder));
        return QStringLiteral("图标目录创建失败，请稍后重试");
    }
    const QString prefix = filePrefix(type);
    // The millisecond stamp gives names like "chat_1700000000000.png". A fresh name matters twice:
    // QFile::copy refuses to overwrite an existing file, and the changed URL keeps QML from
    // showing a cached older picture.
    const QString target = QStringLiteral("%1/%2_%3.%4")
                               .arg(folder, prefix)
                               .arg(QDateTime::currentMSecsSinceEpoch())
                               .arg(suffix);
    if (!QFile::copy(path, target)) {
        writeLog(LogWarning, kTag, "copy-failed: 图标复制失败, src=%s, dst=%s",
                 qUtf8Printable(path), qUtf8Printable(target));
        return QStringLiteral("图片复制失败，请稍后重试");
    }
    // Older icons of this button are removed after the copy has succeeded, so a failed upload
    // leaves the previous file in place. The new file matches the pattern too and has to be
    // skipped. A file that cannot be deleted is just logged, and the next upload for the same
    // button tries it again.
    const QDir icons(folder);
    for (const QFileInfo& old :
         icons.entryInfoList({prefix + u"_*"_s}, QDir::Files, QDir::NoSort)) {
        if (old.absoluteFilePath() == QFileInfo(target).absoluteFilePath())
            continue;
        if (!QFile::remove(old.absoluteFilePath()))
            writeLog(LogWarning, kTag, "旧图标清理失败（不影响本次上传）: path=%s",
                     qUtf8Printable(old.absoluteFilePath()));
    }
    writeLog(LogInfo, kTag, "按钮图标已落盘（仅本次访问生效，不持久化）: type=%d, path=%s",
             int(type), qUtf8Printable(target));
    emit buttonIconChanged(type, toQmlImageUrl(target));
    return {};
}

double RoomSceneService::debugParam(const QString& key, double defaultValue) const
{
    const QByteArray what = "debugParam read failed, key=" + key.toUtf8();
    // The default is returned when the store is unavailable or lacks the key, and it also serves
    // as the fallback given to guarded.
    return guarded(kTag, what.constData(), defaultValue, [&] {
        const QvstStore& store = QvstConfig::instance().globalStore();
        const QString stored = debugKey(key);
        return store.isAvailable() && store.contains(stored) ? store.getDouble(stored, defaultValue)
                                                             : defaultValue;
    });
}

void RoomSceneService::setDebugParam(const QString& key, double value)
{
    const QByteArray what = "setDebugParam failed, key=" + key.toUtf8();
    guarded(kTag, what.constData(),
            [&] { QvstConfig::instance().globalStore().setDouble(debugKey(key), value); });
}

bool RoomSceneService::debugToolsVisible() const
{
    // Falls back to hidden tools if the setting cannot be read.
    return guarded(kTag, "debugToolsVisible read failed", false,
                   [] { return GlobalConfig::isRoomSceneDebugToolsEnabled(); });
}

void RoomSceneService::setDebugToolsVisible(bool visible)
{
    guarded(kTag, "setDebugToolsVisible failed",
            [&] { GlobalConfig::setRoomSceneDebugToolsEnabled(visible); });
}

}
