#pragma once

#include "sightkit/bundle/BundleFileMap.h"
#include "sightkit/util/Bytes.h"

#include <cstddef>
#include <string>

namespace grsdk {

/// The most that one archive may hold once expanded. A bundle's largest files are its networks'
/// weights, a few tens of MiB each, so ten times what a bundle holds still fits.
inline constexpr std::size_t kMaxUnzippedSize = std::size_t{512} << 20;

/// Replaces `files` with the stored and deflated entries of a ZIP archive (no ZIP64), all in
/// memory. Entries whose bytes overlap are refused, and so are contents above `maxTotalSize` in
/// all. On failure `files` keeps the entries before the bad one.
bool UnzipMem(ByteView archive, BundleFileMap* files, std::string* error,
              std::size_t maxTotalSize = kMaxUnzippedSize);

}
