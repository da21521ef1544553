#include "game/BuddyPlayFileSaveHelper.h"

#include "audio/debug/WavUtils.h"
#include "core/log/Log.h"
#include "download/remote/TidewireConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

namespace lumiaro::buddy::BuddyPlayFileSaveHelper {
namespace {

constexpr const char* kLogTag = "BuddyPlayFileSaveHelper";
constexpr int kDefaultSampleRate = 16000;
constexpr qint16 kDefaultChannels = 1;
constexpr qint16 kDefaultBits = 16;

struct Folder {
    QString path;
    qint64 beginTimeMs = 0;
};

Folder currentFolder()
{
    SessionState& state = sessionState();
    std::lock_guard lock(state.mutex);
    return {state.folder, state.beginTimeMs};
}

bool voiceCallSwitch(const char* name)
{
    return remoteConfigJson("voice-call").value(QLatin1String(name)).toBool(false);
}

void queue(std::function<void()> task)
{
    threadPool().start(std::move(task));
}

/// Runs on the writing thread.
void closePcm(BuddyPlayPcmDump& dump, int sampleRate, qint16 channels, qint16 bits)
{
    if (!dump.file)
        return;
    const QString name = dump.file->fileName();
    if (dump.file->isOpen()) {
        dump.file->close();
        writeLog(LogInfo, kLogTag, "已关闭 PCM 文件: %s", qUtf8Printable(name));
    }
    const qint64 size = QFileInfo(name).size();
    dump.file.reset();
    if (size > 0) {
        if (pcmToWav(name.toUtf8(), static_cast<std::uint32_t>(sampleRate),
                     static_cast<std::uint16_t>(channels), static_cast<std::uint16_t>(bits))) {
            writeLog(LogInfo, kLogTag, "已将 PCM 转换为 WAV");
            if (!QFile::remove(name))
                writeLog(LogWarning, kLogTag, "删除原始 PCM 文件失败");
        } else {
            writeLog(LogWarning, kLogTag, "PCM 转 WAV 失败");
        }
        return;
    }
    writeLog(LogWarning, kLogTag, "PCM 文件为空，跳过 WAV 转换并删除: %s", qUtf8Printable(name));
    if (!QFile::remove(name))
        writeLog(LogWarning, kLogTag, "删除空 PCM 文件失败: %s", qUtf8Printable(name));
}

/// The video paths this process has written; touched only on the writing thread.
QSet<QString>& writtenVideoPaths()
{
    static QSet<QString> paths;
    return paths;
}

void writeVideoBatch(const QList<QByteArray>& chunks, qint64 total, const QString& folder,
                     const QString& path, const QString& requestId, std::size_t frameCount,
                     const QByteArray& preview, const QString& baseName)
{
    const QByteArray id = requestId.toUtf8();
    if (!ensureDir(folder)) {
        writeLog(LogWarning, kLogTag, "[reqId=%s] 创建视频上行保存目录失败: %s", id.constData(),
                 qUtf8Printable(folder));
        return;
    }
    const bool append = writtenVideoPaths().contains(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate))) {
        writeLog(LogWarning, kLogTag, "[reqId=%s] 打开视频上行保存文件失败: %s, error=%s",
                 id.constData(), qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return;
    }
    writtenVideoPaths().insert(path);
    qint64 written = 0;
    for (const QByteArray& chunk : chunks) {
        if (chunk.isEmpty())
            continue;
        const qint64 n = file.write(chunk);
        if (n != chunk.size()) {
            written += std::max<qint64>(n, 0);
            break;
        }
        written += n;
    }
    file.close();
    if (written != total) {
        writeLog(LogWarning, kLogTag,
                 "[reqId=%s] 视频上行文件写入不完整: path=%s, expected=%d, written=%lld",
                 id.constData(), qUtf8Printable(path), static_cast<int>(total),
                 static_cast<long long>(written));
        return;
    }
    writeLog(LogInfo, kLogTag,
             "[reqId=%s] 视频上行批次已保存: path=%s, bytes=%d, frames=%zu, mode=%s",
             id.constData(), qUtf8Printable(path), static_cast<int>(total), frameCount,
             append ? "append" : "truncate");
    if (preview.isEmpty())
        return;
    const QString previewPath = uniqueFilePath(folder, baseName, QStringLiteral(".jpg"));
    QFile jpg(previewPath);
    if (!jpg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLog(LogWarning, kLogTag, "[reqId=%s] 打开预览图保存文件失败: %s, error=%s",
                 id.constData(), qUtf8Printable(previewPath), qUtf8Printable(jpg.errorString()));
        return;
    }
    const qint64 n = jpg.write(preview);
    if (n == preview.size())
        writeLog(LogInfo, kLogTag, "[reqId=%s] 预览图已保存: path=%s, bytes=%d", id.constData(),
                 qUtf8Printable(previewPath), static_cast<int>(preview.size()));
    else
        writeLog(LogWarning, kLogTag,
                 "[reqId=%s] 预览图写入不完整: path=%s, expected=%d, written=%lld", id.constData(),
                 qUtf8Printable(previewPath), static_cast<int>(preview.size()),
                 static_cast<long long>(n));
}

void writeJpg(const QByteArray& jpg, const QString& folder, const QString& baseName)
{
    if (!ensureDir(folder))
        return;
    const QString path = uniqueFilePath(folder, baseName, QStringLiteral(".jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLog(LogWarning, kLogTag, "打开 JPG 保存文件失败: %s, error=%s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return;
    }
    const qint64 n = file.write(jpg);
    if (n == jpg.size())
        writeLog(LogInfo, kLogTag, "JPG 已保存: path=%s, bytes=%d", qUtf8Printable(path),
                 static_cast<int>(jpg.size()));
    else
        writeLog(LogWarning, kLogTag, "JPG 写入不完整: path=%s, expected=%d, written=%lld",
                 qUtf8Printable(path), static_cast<int>(jpg.size()), static_cast<long long>(n));
}

}

SessionState& sessionState()
{
    static SessionState state;
    return state;
}

QThreadPool& threadPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("BuddyPlayFileSaveThread"));
        made->setMaxThreadCount(1);
        // A dump that the program's end comes upon (a call ending with it) is still written
        // out and turned into WAV, rather than cut off half written.
        qAddPostRoutine([] { threadPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

QString sessionDirPath(const QString& suffix)
{
    QString name = QStringLiteral("BuddyPlay-")
                   + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (!suffix.isEmpty())
        name += QLatin1Char('-') + suffix;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(base).filePath(QStringLiteral("cache/") + name);
}

bool ensureDir(const QString& folder)
{
    if (QDir().mkpath(folder))
        return true;
    writeLog(LogWarning, kLogTag, "创建目录失败: %s", folder.toLocal8Bit().constData());
    return false;
}

BuddyPlayPcmDump& speechDump()
{
    static BuddyPlayPcmDump dump;
    return dump;
}

BuddyPlayPcmDump& microphoneDump()
{
    static BuddyPlayPcmDump dump;
    return dump;
}

void startPcmFile(BuddyPlayPcmDump& dump, bool on, const QString& label, const QString& prefix)
{
    const QByteArray name = label.toUtf8();
    writeLog(LogInfo, kLogTag, "%s 落盘: %s", name.constData(), on ? "开启" : "关闭");
    if (!on) {
        dump.recording = false;
        return;
    }
    const QString folder = currentFolder().path;
    if (folder.isEmpty()) {
        dump.recording = false;
        writeLog(LogWarning, kLogTag, "%s 落盘跳过: 陪玩目录未建立", name.constData());
        return;
    }
    dump.recording = true;
    const QString path =
        folder + QLatin1Char('/') + prefix
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"))
        + QStringLiteral(".pcm");
    queue([&dump, folder, path] {
        if (dump.file) {
            writeLog(LogWarning, kLogTag, "上一个 PCM 未关闭，先执行 close: %s",
                     qUtf8Printable(dump.file->fileName()));
            closePcm(dump, kDefaultSampleRate, kDefaultChannels, kDefaultBits);
        }
        if (!ensureDir(folder))
            return;
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            writeLog(LogWarning, kLogTag, "无法打开 PCM 文件: %s %s", qUtf8Printable(path),
                     qUtf8Printable(file->errorString()));
            return;
        }
        writeLog(LogInfo, kLogTag, "已创建 PCM 文件: %s", qUtf8Printable(path));
        dump.file = std::move(file);
    });
}

void writePcm(BuddyPlayPcmDump& dump, const QByteArray& chunk)
{
    if (!dump.recording || chunk.isEmpty())
        return;
    queue([&dump, chunk] {
        if (!dump.file || !dump.file->isOpen())
            return;
        const qint64 n = dump.file->write(chunk);
        if (n < chunk.size())
            writeLog(LogWarning, kLogTag, "写入 PCM 失败，期望 %lld 实际 %lld: %s",
                     static_cast<long long>(chunk.size()), static_cast<long long>(n),
                     qUtf8Printable(dump.file->errorString()));
    });
}

void finishPcmFile(BuddyPlayPcmDump& dump, int sampleRate, qint16 channels, qint16 bitsPerSample)
{
    if (!dump.recording.exchange(false))
        return;
    queue([&dump, sampleRate, channels, bitsPerSample] {
        closePcm(dump, sampleRate, channels, bitsPerSample);
    });
}

void saveVideoUplink(QList<QByteArray> chunks, const QString& requestId, std::size_t frameCount,
                     const QByteArray& previewJpeg, qint64 captureTimeMs)
{
    if (!voiceCallSwitch("saveQAPayload"))
        return;
    qint64 total = 0;
    for (const QByteArray& chunk : chunks)
        total += chunk.size();
    const QByteArray id = requestId.toUtf8();
    if (total == 0) {
        writeLog(LogInfo, kLogTag, "[reqId=%s] h264Bytes is empty", id.constData());
        return;
    }
    const Folder folder = currentFolder();
    if (folder.path.isEmpty()) {
        writeLog(LogWarning, kLogTag, "[reqId=%s] 陪玩目录未建立，跳过视频上行落盘",
                 id.constData());
        return;
    }
    const QString baseName = QString::number(captureTimeMs - folder.beginTimeMs) + QLatin1Char('_')
                             + requestId + QStringLiteral("_QA");
    const QString path = folder.path + QLatin1Char('/') + baseName + QStringLiteral(".h264");
    queue([chunks = std::move(chunks), total, folder = folder.path, path, requestId, frameCount,
           previewJpeg, baseName] {
        writeVideoBatch(chunks, total, folder, path, requestId, frameCount, previewJpeg, baseName);
    });
}

void saveJpg(const QByteArray& jpg, qint64 captureTimeMs)
{
    if (!voiceCallSwitch("saveAQPayload"))
        return;
    if (jpg.isEmpty()) {
        writeLog(LogInfo, kLogTag, "jpgBytes is empty, captureTimeMs=%lld",
                 static_cast<long long>(captureTimeMs));
        return;
    }
    const Folder folder = currentFolder();
    if (folder.path.isEmpty()) {
        writeLog(LogWarning, kLogTag, "陪玩目录未建立，跳过 JPG 落盘, captureTimeMs=%lld",
                 static_cast<long long>(captureTimeMs));
        return;
    }
    const QString baseName =
        QString::number(captureTimeMs - folder.beginTimeMs) + QStringLiteral("_AQ");
    queue([jpg, folder = folder.path, baseName] { writeJpg(jpg, folder, baseName); });
}

QString uniqueFilePath(const QString& folder, const QString& baseName, QString extension)
{
    if (!extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    const QString first = folder + QLatin1Char('/') + baseName + extension;
    if (!QFileInfo::exists(first))
        return first;
    for (int n = 2;; ++n) {
        const QString next =
            folder + QLatin1Char('/')
            + QStringLiteral("%1_%2%3").arg(baseName, QString::number(n), extension);
        if (!QFileInfo::exists(next))
            return next;
    }
}

}
