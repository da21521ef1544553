#pragma once

#include <QtGlobal>

#include <chrono>

/// The downloader's limits. The program always runs with the defaults.
struct DownloadSettings {
    /// How `Utility` transfers are kept out of the way.
    struct Throttle {
        qint64 rateBytesPerSecond = 1048576;
        qint64 burstBytes = 104857;
        qint64 minReadBytes = 16384;
        std::chrono::milliseconds tick{50};
        qint64 replyBufferBytes = 131072;
    };

    int maxConcurrent = 4;
    int maxUtilityConcurrent = 1;
    qint64 chunkBytes = 1048576;
    qint64 replyBufferBytes = 4194304;
    std::chrono::milliseconds transferIdleTimeout{15000};
    int maxRetries = 3;
    std::chrono::milliseconds retryBaseDelay{2000}; ///< The n-th retry waits n times as long.
    Throttle utility;
};
