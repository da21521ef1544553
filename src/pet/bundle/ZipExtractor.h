#pragma once

#include <QString>

#include <atomic>

namespace lumiaro {

struct ExtractLimits {
    int maxEntries = 0;
    qint64 maxTotalBytes = 0;
    qint64 maxEntryBytes = 0;
};

struct ExtractOptions {
    /// Empty: the final directory followed by ".staging".
    QString stagingDir;
    ExtractLimits limits;
    /// Read between entries and between chunks; may be null.
    const std::atomic_bool* cancel = nullptr;
};

/// What `ZipExtractor::extractVerified` did. `error` is one of `ZipExtractor::Error`.
struct ExtractResult {
    int error = 1;
    /// Directories created plus files written.
    int entries = 0;
    qint64 bytes = 0;
    QString finalDir;
    /// Relative to `finalDir`.
    QString modelPath;
    /// The final directory now holds the new content.
    bool committed = false;
};

class ZipExtractor {
public:
    enum Error : int {
        Ok = 0,
        CannotOpen = 1,
        UnsafeEntry = 2,
        InputOutput = 3,
        MakeDirectory = 4,
        Checksum = 5,
        Limits = 6,
        Canceled = 7,
    };

    /// Installs the model zip at `zipPath` into `finalDir` whole or not at all: the entries go to
    /// a staging directory, are checked, get the ready marker and then replace `finalDir` in one
    /// swap. A zip that lies in `finalDir` itself is found there again afterwards. Installs into
    /// the same directory wait for one another. Blocking; for worker threads.
    static ExtractResult extractVerified(const QString& zipPath, const QString& finalDir,
                                         const ExtractOptions& options);
};

/// Gives a directory that older versions filled without a ready marker its marker, when its files
/// form a complete model. The model path on success, else empty. Blocking.
QString HealLegacy(const QString& dir);

}
