#pragma once

#include "sightkit/bundle/BundleFileMap.h"
#include "sightkit/util/Bytes.h"

#include <string>

namespace grsdk {

/// Replaces `files` with the stored and deflated entries of a ZIP archive (no ZIP64), all in
/// memory. Entries whose bytes overlap are refused. On failure `files` keeps the entries before
/// the bad one.
bool UnzipMem(ByteView archive, BundleFileMap* files, std::string* error);

}
