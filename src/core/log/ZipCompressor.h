#pragma once

#include <QStringList>

#include <filesystem>

/// Packs the files of a folder into a ZIP file.
namespace ZipCompressor {

enum Result : int {
    Ok = 0,
    NothingToPack = 1,
    DestinationNotCreatable = 2,
    SourceNotReadable = 3,
    EntryFailed = 4,
    CloseFailed = 5,
};

/// Every file below `source` whose name matches one of `patterns` (all when empty, letter case
/// ignored), under its relative path. A failure leaves no destination file.
int compressDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                      const QStringList& patterns);

}
