#include "core/log/LogMaintenance.h"

#include "core/log/Log.h"
#include "core/log/LogSetup.h"
#include "core/log/ZipCompressor.h"
#include "sdk/trovik/TrovikDiagnose.h"
#include "sdk/trovik/TrovikLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace LogMaintenance {
namespace {

constexpr char kTag[] = "LogUtils";
constexpr char kPackageTag[] = "GenerateDiagnosisPackage";
constexpr char kUploadAppTag[] = "kelvo";
constexpr char kUnknownReason[] = "未知原因";
constexpr std::size_t kSdkLogDirBuffer = 260;

using Clock = std::filesystem::file_time_type::clock;

std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path fromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool isLogFile(const std::filesystem::path& file)
{
    return QString::fromStdString(utf8(file.extension())).toLower()
           == QLatin1StringView(kLogExtension);
}

std::filesystem::file_time_type ageThreshold()
{
    return std::filesystem::file_time_type::clock::now() - std::chrono::seconds(kAgeLimitSeconds);
}

bool startsWithIgnoringCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive);
}

}

std::filesystem::path logDirectory()
{
    char buffer[kAppDataPathBufferSize];
    if (appDataSubdir(buffer, kLogSubdir) < 0)
        return {};
    return fromUtf8(buffer);
}

std::vector<std::filesystem::path> listLogFiles(const std::filesystem::path& directory)
{
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        found.emplace_back(it->last_write_time(entryError), it->path());
    }
    if (error) {
        writeLog(LogWarning, kTag, "遍历目录失败: %s", error.message().c_str());
        return {};
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> files;
    for (auto& [time, path] : found)
        files.push_back(std::move(path));
    return files;
}

void cleanOldLogFiles(const std::filesystem::path& directory)
{
    const auto threshold = ageThreshold();
    bool newestSeen = false;
    std::uintmax_t total = 0;
    for (const std::filesystem::path& file : listLogFiles(directory)) {
        if (!isLogFile(file))
            continue;
        std::error_code error;
        const auto time = std::filesystem::last_write_time(file, error);
        if (error)
            continue;
        std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error)
            size = 0;
        if (!newestSeen) {
            newestSeen = true;
            total = size;
            continue;
        }
        const bool expired = time < threshold;
        if (!expired && total + size <= kSizeLimitBytes) {
            total += size;
            continue;
        }
        if (std::filesystem::remove(file, error)) {
            writeLog(LogInfo, kTag, "清理%s日志文件: %s", expired ? "过期" : "超额",
                     utf8(file).c_str());
        } else {
            writeLog(LogWarning, kTag, "清理日志文件失败: %s (%s)", utf8(file).c_str(),
                     error.message().c_str());
        }
    }
}

std::vector<std::filesystem::path> selectFilesForUpload(const std::filesystem::path& directory,
                                                        bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const auto threshold = ageThreshold();
    std::vector<std::filesystem::path> selected;
    std::uintmax_t total = 0;
    for (const std::filesystem::path& file : listLogFiles(directory)) {
        if (!isLogFile(file))
            continue;
        std::error_code error;
        const auto time = std::filesystem::last_write_time(file, error);
        if (error) {
            writeLog(LogWarning, kTag, "读取日志文件时间失败，跳过: %s (%s)", utf8(file).c_str(),
                     error.message().c_str());
            continue;
        }
        if (time < threshold)
            break;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error) {
            writeLog(LogWarning, kTag, "读取日志文件大小失败，跳过: %s (%s)", utf8(file).c_str(),
                     error.message().c_str());
            continue;
        }
        if (selected.empty() && size > kSizeLimitBytes) {
            writeLog(LogInfo, kTag, "日志上传失败: 首个日志文件 %s 大小 %llu 字节，超过500MB限制",
                     utf8(file).c_str(), static_cast<unsigned long long>(size));
            if (tooLarge)
                *tooLarge = true;
            return {};
        }
        if (!selected.empty() && total + size > kSizeLimitBytes)
            break;
        selected.push_back(file);
        total += size;
    }
    return selected;
}

bool flushEncryptedLog()
{
    try {
        auto& logger = Trovik::TrovikLoggerProxy::defaultProxy();
        char buffer[kSdkLogDirBuffer];
        if (!logger.getLogDir(buffer, sizeof buffer))
            return false;
        logger.flushLog(true);
        return true;
    } catch (...) {
        writeLog(LogWarning, kTag, "flush 加密日志失败，跳过（可能 logger 未初始化）");
        return false;
    }
}

void CleanupDiagnosisPackages(const std::filesystem::path& directory,
                              const std::filesystem::path& keepPath)
{
    std::error_code error;
    if (!std::filesystem::exists(directory, error))
        return;
    const auto threshold = ageThreshold();
    struct Candidate {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
    };
    std::vector<Candidate> candidates;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (it->is_symlink(entryError) || !it->is_regular_file(entryError))
            continue;
        const QString name = QString::fromStdString(utf8(it->path().filename()));
        if (!startsWithIgnoringCase(name, kPackagePrefix))
            continue;
        const bool partial = name.endsWith(u".partial", Qt::CaseInsensitive);
        const bool package = name.endsWith(u".zip", Qt::CaseInsensitive);
        if (!partial && !package)
            continue;
        const auto time = it->last_write_time(entryError);
        const bool keep = it->path() == keepPath;
        if ((partial || time < threshold) && !keep) {
            if (!std::filesystem::remove(it->path(), entryError))
                writeLog(LogWarning, kPackageTag, "CleanupDiagnosisPackages: 删除文件失败, path=%s",
                         utf8(it->path()).c_str());
            continue;
        }
        candidates.push_back({it->path(), time});
    }
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        if ((a.path == keepPath) != (b.path == keepPath))
            return a.path == keepPath;
        if (a.time != b.time)
            return a.time > b.time;
        return a.path.filename().string() > b.path.filename().string();
    });
    for (std::size_t i = kKeptPackages; i < candidates.size(); ++i) {
        if (!std::filesystem::remove(candidates[i].path, error))
            writeLog(LogWarning, kPackageTag, "CleanupDiagnosisPackages: 删除超额文件失败, path=%s",
                     utf8(candidates[i].path).c_str());
    }
}

bool buildDiagnosisPackage(const std::filesystem::path& directory, std::filesystem::path& package)
{
    CleanupDiagnosisPackages(directory, {});
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    package = directory / (std::string(kPackagePrefix) + stamp.toStdString() + ".zip");
    std::filesystem::path partial = package;
    partial += ".partial";
    int code =
        ZipCompressor::compressDirectory(directory, partial,
                                         {QStringLiteral("*.ledra"), QStringLiteral("*.mmap3"),
                                          QStringLiteral("*_pubkey_hash.txt")});
    std::error_code error;
    bool ok = false;
    if (code == ZipCompressor::Ok) {
        std::filesystem::rename(partial, package, error);
        ok = !error;
        if (ok) {
            writeLog(LogInfo, kPackageTag, "GenerateDiagnosisPackage: 生成成功, path=%s",
                     utf8(package).c_str());
        } else {
            writeLog(LogWarning, kPackageTag, "GenerateDiagnosisPackage: 提交诊断包失败, path=%s",
                     utf8(package).c_str());
        }
    }
    if (!ok) {
        std::filesystem::remove(partial, error);
        writeLog(LogWarning, kPackageTag, "GenerateDiagnosisPackage: 生成失败, code=%d", code);
        package.clear();
    }
    CleanupDiagnosisPackages(directory, package);
    return ok;
}

void GenerateDiagnosisPackage(std::function<void(bool ok, const QString& path)> onDone)
{
    static std::mutex oneAtATime;
    bool ok = false;
    std::filesystem::path package;
    {
        std::lock_guard lock(oneAtATime);
        flushEncryptedLog();
        const std::filesystem::path directory = logDirectory();
        if (directory.empty()) {
            writeLog(LogWarning, kPackageTag, "GenerateDiagnosisPackage: 无法解析日志目录");
        } else {
            ok = buildDiagnosisPackage(directory, package);
        }
    }
    const QString path = ok ? QString::fromStdString(utf8(package)) : QString();
    if (QCoreApplication* app = QCoreApplication::instance(); app && onDone) {
        QMetaObject::invokeMethod(
            app, [onDone = std::move(onDone), ok, path] { onDone(ok, path); },
            Qt::QueuedConnection);
    }
}

}

namespace {

std::mutex throttle;
qint64 lastUploadMs = 0;

}

void forgetLastLogUpload()
{
    std::lock_guard lock(throttle);
    lastUploadMs = 0;
}

void triggerLogUpload(const QString& reason)
{
    const QByteArray why =
        (reason.isEmpty() ? QString::fromUtf8(LogMaintenance::kUnknownReason) : reason).toUtf8();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard lock(throttle);
        if (lastUploadMs != 0 && now - lastUploadMs < LogMaintenance::kUploadSpacingMs) {
            writeLog(LogInfo, LogMaintenance::kTag, "%s，距离上次上传过近，跳过日志上传",
                     why.constData());
            return;
        }
        lastUploadMs = now;
    }
    writeLog(LogInfo, LogMaintenance::kTag, "%s，触发日志上传", why.constData());
    QThreadPool::globalInstance()->start([] { collectAndUploadRecentLogs(); }, 0);
}

void collectAndUploadRecentLogs()
{
    using namespace LogMaintenance;
    writeLog(LogInfo, kTag, "开始上传日志...");
    flushEncryptedLog();
    const std::filesystem::path directory = logDirectory();
    if (directory.empty()) {
        writeLog(LogInfo, kTag, "日志上传失败: 无法解析日志目录");
        return;
    }
    cleanOldLogFiles(directory);
    const std::vector<std::filesystem::path> listed = listLogFiles(directory);
    if (listed.empty()) {
        writeLog(LogInfo, kTag, "日志上传失败: 没有日志文件可上传");
        return;
    }
    writeLog(LogInfo, kTag, "日志路径: %s", utf8(directory).c_str());
    bool tooLarge = false;
    const std::vector<std::filesystem::path> selected = selectFilesForUpload(directory, &tooLarge);
    // A newest file over the limit has said so itself.
    if (tooLarge)
        return;
    if (selected.empty()) {
        writeLog(LogInfo, kTag, "日志上传失败: 没有可读取的日志文件");
        return;
    }
    std::vector<std::string> paths;
    std::uintmax_t total = 0;
    for (const std::filesystem::path& file : selected) {
        paths.push_back(utf8(file));
        std::error_code error;
        total += std::filesystem::file_size(file, error);
    }
    std::vector<const char*> texts;
    for (const std::string& path : paths)
        texts.push_back(path.c_str());
    writeLog(LogInfo, kTag, "找到 %zu 个日志文件，上传 %zu 个，总大小: %llu 字节", listed.size(),
             selected.size(), static_cast<unsigned long long>(total));
    Trovik::Diagnose::TrovikDiagnose::uploadLogFiles(texts.data(), int(texts.size()), kUploadAppTag,
                                                     nullptr, nullptr, nullptr);
    writeLog(LogInfo, kTag, "上传日志结束...");
}
