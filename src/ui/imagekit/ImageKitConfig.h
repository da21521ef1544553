#pragma once

#include <QString>

/// How the image kit is set up; values that cannot be used are replaced by the defaults.
struct ImageKitConfig {
    static constexpr qint64 kDefaultMemoryLimitBytes = 536870912;
    static constexpr qint64 kDefaultMaxDecodePixels = 104857600;
    static constexpr int kDefaultDecodeThreads = 2;

    /// Bounds the decoded pictures kept in memory.
    qint64 memoryLimitBytes = kDefaultMemoryLimitBytes;
    /// Empty for "imagekit" in the user's cache folder.
    QString cacheRoot;
    /// Larger pictures are refused before a pixel is decoded.
    qint64 maxDecodePixels = kDefaultMaxDecodePixels;
    int decodeThreads = kDefaultDecodeThreads;
};
