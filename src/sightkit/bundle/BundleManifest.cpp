#include "sightkit/bundle/BundleManifest.h"

#include "sightkit/util/Bytes.h"
#include "sightkit/util/ErrorOutput.h"
#include "sightkit/util/JsonText.h"

namespace grsdk {

bool readBundleManifest(const BundleFileMap& game, BundleManifest* manifest, std::string* error)
{
    const auto file = game.find("MANIFEST.json");
    if (file == game.end())
        return fail(error, "game bundle missing MANIFEST.json");
    const Json json = parseJsonOrNull(asText(file->second));
    if (!json.is_object())
        return fail(error, "MANIFEST.json is not valid JSON");

    BundleManifest read{jsonStringOnly(json, "game_id"), jsonStringOnly(json, "version")};
    if (read.gameId.empty() || read.version.empty())
        return fail(error, "MANIFEST.json missing game_id or version");
    *manifest = std::move(read);
    return true;
}

}
