/*
 * Downloads a skin's picture into the image cache folder, checks that the file begins like an
 * image and sets it as the desktop wallpaper. applyToDesktop starts the download, its result
 * handler checks the file, and setWallpaper does the change on a pool thread and posts the outcome
 * to the application's thread. A shared cancel flag is tested at each of these stages, and a
 * cancelled job ends without calling back. Failures found before the pool is reached are reported
 * directly from where they occur.
 */
#include "pet/wallpaper/SkinWallpaperHelper.h"

#include "core/log/Log.h"
#include "download/VyrDownloadManager.h"
#include "platform/desktop/Wallpaper.h"
#include "ui/imagekit/ImageDiskCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

namespace lumiaro::botskin {

namespace {

constexpr char kTag[] = "Skin";
constexpr qint64 kSignatureBytes = 32;
// The longest prefix tested needs 12 bytes: RIFF at 0 to 3, a size at 4 to 7, WEBP at 8 to 11.
constexpr qint64 kMinimumSignatureBytes = 12;

QString messageFor(const platform::WallpaperChange& change)
{
    using Outcome = platform::WallpaperChange::Outcome;
    switch (change.outcome) {
    case Outcome::Set:
        return QStringLiteral("已设为桌面壁纸");
    case Outcome::AccessDenied:
        return QStringLiteral("当前运行权限不足，无法修改桌面壁纸");
    case Outcome::NotSupported:
        return QStringLiteral("当前桌面不支持设置壁纸");
    // Leaves the switch for the general text below, which also covers a value outside the
    // enumeration.
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("设置桌面壁纸失败");
}

// Runs on a pool thread, so `self` is only passed along here and is first looked at in the lambda
// posted to the application's thread. The flag is shared, so it stays valid even if the helper is
// gone.
void setWallpaper(const QPointer<SkinWallpaperHelper>& self,
                  const std::shared_ptr<std::atomic_bool>& canceled, const QString& path,
                  const SkinWallpaperHelper::Done& done)
{
    // The task may have waited in the pool while a newer request cancelled it; setting the picture
    // now would overwrite the newer wallpaper.
    if (canceled->load())
        return;
    const platform::WallpaperChange change = platform::setDesktopWallpaper(path);
    const bool ok = change.outcome == platform::WallpaperChange::Outcome::Set;
    if (!ok) {
        // The file's state is gathered only after a failure, to show in the log whether the file
        // or the system was the cause.
        const QFileInfo file(path);
        writeLog(LogWarning, kTag,
                 "SetDesktopWallpaper failed err=%s path=%s exists=%d size=%lld readable=%d",
                 change.detail.toUtf8().constData(), path.toUtf8().constData(), file.exists(),
                 static_cast<long long>(file.size()), file.isReadable());
    }
    writeLog(LogInfo, kTag, "DesktopWallpaperHelper: 设置桌面皮肤 path=%s ok=%d",
             path.toUtf8().constData(), ok);
    const QString message = messageFor(change);
    if (!done || !QCoreApplication::instance())
        return;
    // Queued on the application object, so the callback runs in its thread's event loop. The flag
    // is tested again there: a cancellation that arrives after the change was made leaves the
    // wallpaper as set and drops only the report.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, canceled, done, ok, message] {
            if (self && !canceled->load())
                done(ok, message);
        },
        Qt::QueuedConnection);
}

}

SkinWallpaperHelper::SkinWallpaperHelper(QObject* parent)
    : QObject(parent)
{
}

SkinWallpaperHelper::~SkinWallpaperHelper() = default;

QString SkinWallpaperHelper::imageCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Empty when the system names no cache location; applyToDesktop treats that as a failure
    // instead of downloading to a relative path.
    return cache.isEmpty() ? QString()
                           : ImageDiskCache::downloadDirectory(QDir(cache).filePath("imagekit"));
}

void SkinWallpaperHelper::applyToDesktop(const WallpaperSkin& skin, Done done)
{
    const QString url = skin.image;
    const QString folder = imageCacheFolder();
    writeLog(LogInfo, kTag, "SkinWallpaperHelper::applyToDesktop skinId=%s, url=%s",
             skin.skinId.toUtf8().constData(), url.toUtf8().constData());
    // These failures are reported before applyToDesktop returns, so the caller must be ready for
    // its callback by then.
    if (url.isEmpty() || folder.isEmpty()) {
        writeLog(LogWarning, kTag, "SkinWallpaperHelper 无可用背景图或缓存目录, skinId=%s",
                 skin.skinId.toUtf8().constData());
        if (done)
            done(false, url.isEmpty() ? QStringLiteral("该皮肤暂无可用背景图")
                                      : QStringLiteral("背景图加载失败"));
        return;
    }
    const QPointer<SkinWallpaperHelper> self(this);
    const auto canceled = m_canceled;
    // Holds its own copies of the guarded pointer, the flag and the callback, as the helper may be
    // deleted while the download runs.
    auto onResult = [self, canceled, url, done](const VyrDownloadResult& result) {
        if (!self || canceled->load()) {
            writeLog(LogInfo, kTag, "SkinWallpaperHelper 落盘完成但任务已取消/析构, 跳过 SPI");
            return;
        }
        // Refers to `done` by reference and is used only within this call; the pool task below
        // takes a copy of its own.
        auto finish = [&done](bool ok, const QString& message) {
            if (done)
                done(ok, message);
        };
        if (!result.ok()) {
            writeLog(LogWarning, kTag,
                     "SkinWallpaperHelper 原文件下载失败 url=%s, error=%d, status=%d",
                     url.toUtf8().constData(), static_cast<int>(result.error), result.status);
            finish(false, QStringLiteral("背景图加载失败"));
            return;
        }
        if (!hasImageSignature(result.path)) {
            writeLog(LogWarning, kTag, "SkinWallpaperHelper 原文件无图片签名 url=%s path=%s",
                     url.toUtf8().constData(), result.path.toUtf8().constData());
            // A file already in the folder counts as downloaded: kept, this error page (a proxy's,
            // a gateway's) would stand for the address's picture at every later try, for good.
            QFile::remove(result.path);
            finish(false, QStringLiteral("背景图内容异常"));
            return;
        }
        writeLog(LogInfo, kTag, "SkinWallpaperHelper 原文件就绪 path=%s",
                 result.path.toUtf8().constData());
        QThreadPool* pool = QThreadPool::globalInstance();
        if (!pool)
            return;
        const QString path = result.path;
        // The change is made on a pool thread so that a slow system call does not hold up the
        // thread delivering the download result.
        pool->start([self, canceled, path, done] { setWallpaper(self, canceled, path, done); });
    };
    VyrDownloadManager::instance().submit(QUrl(url), folder, {}, std::move(onResult),
                                          VyrDownloadPriority::UserInteractive);
}

// Looks only at the first bytes, so a picture damaged further on still passes, while a text page
// fails. A file that cannot be opened or is shorter than 12 bytes counts as no image.
bool SkinWallpaperHelper::hasImageSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kSignatureBytes);
    if (head.size() < kMinimumSignatureBytes)
        return false;
    // RIFF alone is not enough, since other formats share that container: a sound file has WAVE at
    // offset 8 and is refused.
    return head.startsWith("\x89PNG\r\n\x1A\n") || head.startsWith("\xFF\xD8\xFF")
           || head.startsWith("GIF87a") || head.startsWith("GIF89a") || head.startsWith("BM")
           || (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP");
}

}
