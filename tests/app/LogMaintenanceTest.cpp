#include "core/log/LogMaintenance.h"
#include "core/log/ZipCompressor.h"
#include "support/LogCapture.h"
#include "support/server/Paths.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;
constexpr std::uintmax_t kMegabyte = 1024 * 1024;

/// A folder with a user name in Chinese on its way, as many users have.
fs::path chineseFolder()
{
    const fs::path folder = test::scratchFolder() / fs::path(u8"用户/张三/logs");
    fs::create_directories(folder);
    return folder;
}

/// A sparse file of `size` bytes, last written `age` ago.
fs::path placeFile(const fs::path& folder, const std::string& name, std::uintmax_t size,
                   std::chrono::seconds age)
{
    const fs::path file = folder / name;
    std::ofstream(file).put('x');
    fs::resize_file(file, size);
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    return file;
}

std::vector<std::string> names(const std::vector<fs::path>& files)
{
    std::vector<std::string> found;
    for (const fs::path& file : files)
        found.push_back(file.filename().string());
    return found;
}

TEST(LogMaintenance, CleanupAndUploadKeepWithinSizeAndAge)
{
    using namespace std::chrono_literals;
    const struct {
        std::vector<std::tuple<std::string, std::uintmax_t, std::chrono::seconds>> files;
        std::vector<std::string> kept;
        std::vector<std::string> uploaded;
    } cases[] = {
        // The newest file is kept even when it alone is over the limit, but never uploaded.
        {{{"a.ledra", 600 * kMegabyte, 10s}}, {"a.ledra"}, {}},
        {{{"a.ledra", 300 * kMegabyte, 10s},
          {"b.ledra", 150 * kMegabyte, 20s},
          {"c.ledra", 100 * kMegabyte, 30s}},
         {"a.ledra", "b.ledra"},
         {"a.ledra", "b.ledra"}},
        {{{"new.LEDRA", kMegabyte, 10s},
          {"old.ledra", kMegabyte, 8 * 24h},
          {"other.mmap3", kMegabyte, 9 * 24h}},
         {"new.LEDRA", "other.mmap3"},
         {"new.LEDRA"}},
    };
    for (const auto& [files, kept, uploaded] : cases) {
        const fs::path folder = chineseFolder();
        for (const auto& [name, size, age] : files)
            placeFile(folder, name, size, age);
        LogMaintenance::cleanOldLogFiles(folder);
        EXPECT_EQ(names(LogMaintenance::listLogFiles(folder)), kept);
        EXPECT_EQ(names(LogMaintenance::selectFilesForUpload(folder)), uploaded);
        fs::remove_all(folder);
    }
}

TEST(LogMaintenance, PackageKeepsTheFiveNewestAndNoUnfinishedOne)
{
    using namespace std::chrono_literals;
    const fs::path folder = chineseFolder();
    placeFile(folder, "qz_1.ledra", 1000, 5s);
    placeFile(folder, "qz_1.mmap3", 1000, 5s);
    placeFile(folder, "notes.txt", 1000, 5s);
    for (int i = 1; i <= 7; ++i)
        placeFile(folder, "LumiaroDiagnosis-2026010" + std::to_string(i) + "_000000.zip", 10,
                  std::chrono::hours(i));
    placeFile(folder, "LumiaroDiagnosis-20260101_000000.zip.partial", 10, 1s);

    fs::path package;
    ASSERT_TRUE(LogMaintenance::buildDiagnosisPackage(folder, package));
    std::vector<std::string> packages;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("LumiaroDiagnosis-"))
            packages.push_back(entry.path().filename().string());
    }
    std::sort(packages.begin(), packages.end());
    const std::vector<std::string> expected = {
        "LumiaroDiagnosis-20260101_000000.zip", "LumiaroDiagnosis-20260102_000000.zip",
        "LumiaroDiagnosis-20260103_000000.zip", "LumiaroDiagnosis-20260104_000000.zip",
        package.filename().string()};
    EXPECT_EQ(packages, expected);
    EXPECT_GT(fs::file_size(package), 0u);
}

TEST(LogMaintenance, PackagesOfOneTimeKeepTheGreaterName)
{
    const fs::path folder = chineseFolder();
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 6; ++i) {
        const fs::path file = folder / ("LumiaroDiagnosis-2026010" + std::to_string(i) + ".zip");
        std::ofstream(file).put('x');
        fs::last_write_time(file, time);
    }
    LogMaintenance::CleanupDiagnosisPackages(folder, {});
    EXPECT_FALSE(fs::exists(folder / "LumiaroDiagnosis-20260100.zip"));
    EXPECT_TRUE(fs::exists(folder / "LumiaroDiagnosis-20260101.zip"));
}

TEST(ZipCompressor, PatternsThatMatchNothingWriteNoFile)
{
    const fs::path folder = chineseFolder();
    std::ofstream(folder / "a.ledra").put('x');
    const fs::path zip = folder.parent_path() / "out.zip";
    EXPECT_EQ(ZipCompressor::compressDirectory(folder, zip, {QStringLiteral("*.none")}),
              ZipCompressor::NothingToPack);
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(ZipCompressor::compressDirectory(folder, zip, {QStringLiteral("*.LEDRA")}),
              ZipCompressor::Ok);
    EXPECT_TRUE(fs::exists(zip));
}

TEST(ZipCompressor, ABareFileNameIsWrittenInTheCurrentFolder)
{
    const fs::path folder = chineseFolder();
    std::ofstream(folder / "a.ledra").put('x');
    const fs::path before = fs::current_path();
    fs::current_path(folder.parent_path());
    const int code =
        ZipCompressor::compressDirectory(folder, "bare.zip", {QStringLiteral("*.ledra")});
    fs::current_path(before);
    EXPECT_EQ(code, ZipCompressor::Ok);
    EXPECT_TRUE(fs::exists(folder.parent_path() / "bare.zip"));
}

TEST(LogUpload, AFirstFileOverTheLimitIsRefusedWithItsOwnLineAlone)
{
    using namespace std::chrono_literals;
    const fs::path folder = LogMaintenance::logDirectory();
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder);
    const fs::path big = placeFile(folder, "huge.ledra", 600 * kMegabyte, 0s);
    testing_support::LogCapture log;
    collectAndUploadRecentLogs();
    fs::remove(big);
    EXPECT_EQ(log.count("超过500MB限制"), 1);
    EXPECT_EQ(log.count("日志上传失败: 没有可读取的日志文件"), 0);
    EXPECT_EQ(log.count("上传日志结束..."), 0);
}

TEST(LogUpload, SecondTriggerWithinThirtySecondsIsSkipped)
{
    // An earlier case of the program may have uploaded (a chat page uploads as it goes).
    forgetLastLogUpload();
    testing_support::LogCapture log;
    triggerLogUpload(QStringLiteral("打开设置"));
    triggerLogUpload();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(log.count("打开设置，触发日志上传"), 1);
    EXPECT_EQ(log.count("未知原因，距离上次上传过近，跳过日志上传"), 1);
    EXPECT_EQ(log.count("开始上传日志..."), 1);
}

}
