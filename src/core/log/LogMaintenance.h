#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// Keeps the log folder in check, sends recent log files for diagnosis and packs them for the
/// user. Paths are UTF-8 throughout, so a user name in any script works. The heavy work runs on
/// the global thread pool.
namespace LogMaintenance {

inline constexpr std::uintmax_t kSizeLimitBytes = 524288000;
inline constexpr std::int64_t kAgeLimitSeconds = 604800;
inline constexpr std::int64_t kUploadSpacingMs = 30000;
inline constexpr int kKeptPackages = 5;
inline constexpr char kLogExtension[] = ".ledra";
inline constexpr char kPackagePrefix[] = "LumiaroDiagnosis-";

/// The log folder, or empty when it is unknown.
std::filesystem::path logDirectory();

/// The regular files directly in `directory`, newest last write first; empty on error.
std::vector<std::filesystem::path> listLogFiles(const std::filesystem::path& directory);

/// Deletes log files older than the age limit and those beyond the size limit; the newest stays.
void cleanOldLogFiles(const std::filesystem::path& directory);

/// The log files an upload sends, newest first, within the age and size limits; empty when the
/// newest alone is over the size limit, which sets `tooLarge` (when given) after its own log line.
std::vector<std::filesystem::path> selectFilesForUpload(const std::filesystem::path& directory,
                                                        bool* tooLarge = nullptr);

bool flushEncryptedLog();

/// Keeps at most the five newest packages (`keepPath` first) and removes unfinished ones.
void CleanupDiagnosisPackages(const std::filesystem::path& directory,
                              const std::filesystem::path& keepPath);

/// Builds a package of the log folder on the calling thread; `onDone` runs on the main thread.
void GenerateDiagnosisPackage(std::function<void(bool ok, const QString& path)> onDone);

/// Package builds in `directory`, for callers that keep logs elsewhere.
bool buildDiagnosisPackage(const std::filesystem::path& directory, std::filesystem::path& package);

}

/// Uploads the recent log files unless the last upload was less than 30 s ago. Returns at once;
/// any thread. An empty reason is logged as "未知原因".
void triggerLogUpload(const QString& reason = {});
/// As in a new process: the next trigger uploads whenever the last one was. For tests that run
/// many cases in one process.
void forgetLastLogUpload();

/// The upload worker.
void collectAndUploadRecentLogs();
