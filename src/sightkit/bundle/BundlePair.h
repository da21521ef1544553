#pragma once

#include "sightkit/bundle/BundleManifest.h"
#include "sightkit/util/Bytes.h"

#include <string>

namespace grsdk {

/// The decrypted contents of the common bundle and of one game's.
struct BundlePair {
    BundleFileMap common;
    BundleFileMap game;
    BundleManifest manifest;
};

/// Decrypts and unpacks both files in memory, and reads the game's manifest.
bool openBundlePair(const std::string& commonPath, const std::string& gamePath, ByteView key,
                    BundlePair* bundles, std::string* error);

}
