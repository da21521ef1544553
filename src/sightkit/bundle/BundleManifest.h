#pragma once

#include "sightkit/bundle/BundleFileMap.h"

#include <string>

namespace grsdk {

/// Which game, at which version, an adapter serves.
struct BundleManifest {
    /// The name under which the adapter is installed and requests find it.
    std::string versionKey() const { return gameId + ':' + version; }

    std::string gameId;
    std::string version;
};

/// Reads "MANIFEST.json" of a game bundle.
bool readBundleManifest(const BundleFileMap& game, BundleManifest* manifest, std::string* error);

}
