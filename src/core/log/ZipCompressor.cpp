#include "core/log/ZipCompressor.h"

#include "core/log/Log.h"

#include <QDateTime>
#include <QRegularExpression>

#include <minizip/zip.h>

#include <fstream>
#include <vector>

namespace ZipCompressor {
namespace {

constexpr char kTag[] = "ZipCompressor";
constexpr std::size_t kChunkBytes = 65536;

std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool matches(const QString& name, const QStringList& patterns)
{
    if (patterns.isEmpty())
        return true;
    for (const QString& pattern : patterns) {
        const QRegularExpression expression(
            QRegularExpression::wildcardToRegularExpression(pattern),
            QRegularExpression::CaseInsensitiveOption);
        if (expression.match(name).hasMatch())
            return true;
    }
    return false;
}

std::vector<std::filesystem::path> collect(const std::filesystem::path& source,
                                           const QStringList& patterns)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(source, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        const QString name = QString::fromStdString(utf8(it->path().filename()));
        if (matches(name, patterns))
            files.push_back(std::filesystem::relative(it->path(), source));
    }
    return files;
}

int failEntry(zipFile zip, const std::filesystem::path& destination, const char* format,
              const std::string& entry, int code)
{
    writeLog(LogWarning, kTag, format, entry.c_str());
    zipClose(zip, nullptr);
    std::error_code error;
    std::filesystem::remove(destination, error);
    return code;
}

}

int compressDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const QStringList& patterns)
{
    if (source.empty() || destination.empty())
        return NothingToPack;
    std::error_code error;
    if (!std::filesystem::exists(source, error)) {
        writeLog(LogWarning, kTag, "compressDirectory: srcDir not exist, dir='%s'",
                 utf8(source).c_str());
        return NothingToPack;
    }
    // A bare file name goes into the current folder, which is there already.
    if (const std::filesystem::path parent = destination.parent_path(); !parent.empty())
        std::filesystem::create_directories(parent, error);
    if (error) {
        writeLog(LogWarning, kTag, "compressDirectory: mkdir dest parent failed, dir='%s'",
                 utf8(destination.parent_path()).c_str());
        return DestinationNotCreatable;
    }
    const std::vector<std::filesystem::path> files = collect(source, patterns);
    if (files.empty()) {
        writeLog(LogWarning, kTag, "compressDirectory: no files under dir='%s'",
                 utf8(source).c_str());
        return NothingToPack;
    }
    zipFile zip = zipOpen64(utf8(destination).c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        writeLog(LogWarning, kTag, "compressDirectory: zipOpen64 failed, dest='%s'",
                 utf8(destination).c_str());
        return DestinationNotCreatable;
    }
    const QDateTime now = QDateTime::currentDateTime();
    zip_fileinfo info{};
    info.tmz_date = {int(now.time().second()), int(now.time().minute()),    int(now.time().hour()),
                     int(now.date().day()),    int(now.date().month() - 1), int(now.date().year())};
    std::vector<char> chunk(kChunkBytes);
    for (const std::filesystem::path& relative : files) {
        const std::string entry = utf8(relative.generic_string());
        std::ifstream input(source / relative, std::ios::binary);
        if (!input)
            return failEntry(zip, destination, "compressDirectory: open source failed, entry='%s'",
                             entry, SourceNotReadable);
        if (zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1)
            != ZIP_OK)
            return failEntry(zip, destination,
                             "compressDirectory: open zip entry failed, entry='%s'", entry,
                             EntryFailed);
        while (input) {
            input.read(chunk.data(), std::streamsize(chunk.size()));
            const std::streamsize count = input.gcount();
            if (count > 0 && zipWriteInFileInZip(zip, chunk.data(), unsigned(count)) != ZIP_OK)
                return failEntry(zip, destination,
                                 "compressDirectory: write zip entry failed, entry='%s'", entry,
                                 EntryFailed);
        }
        if (zipCloseFileInZip(zip) != ZIP_OK)
            return failEntry(zip, destination,
                             "compressDirectory: close zip entry failed, entry='%s'", entry,
                             EntryFailed);
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        writeLog(LogWarning, kTag, "compressDirectory: zipClose failed, dest='%s'",
                 utf8(destination).c_str());
        std::filesystem::remove(destination, error);
        return CloseFailed;
    }
    return Ok;
}

}
