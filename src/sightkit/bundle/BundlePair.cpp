#include "sightkit/bundle/BundlePair.h"

#include "sightkit/bundle/GrsdContainer.h"
#include "sightkit/bundle/ZipReader.h"
#include "sightkit/util/ErrorOutput.h"

namespace grsdk {
namespace {

bool looksLikeZip(ByteView plaintext, const std::string& bundle, std::string* error)
{
    constexpr std::size_t signatureSize = 4;
    return (plaintext.size() >= signatureSize && hasTextAt(plaintext, 0, "PK"))
           || fail(error, bundle + " decrypt did not yield a zip");
}

}

bool openBundlePair(const std::string& commonPath, const std::string& gamePath, ByteView key,
                    BundlePair* bundles, std::string* error)
{
    SecureBytes common;
    SecureBytes game;
    return DecryptGcmBytes(commonPath, key, &common, error)
           && DecryptGcmBytes(gamePath, key, &game, error) && looksLikeZip(common, "common", error)
           && looksLikeZip(game, "game", error) && UnzipMem(common, &bundles->common, error)
           && UnzipMem(game, &bundles->game, error)
           && readBundleManifest(bundles->game, &bundles->manifest, error);
}

}
