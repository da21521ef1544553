#include "pbz_stat_relay/HostCheck.h"

#include "platform/LoadedLibrary.h"
#include "platform/Sha256.h"

#include <array>
#include <fstream>

namespace lumiaro::pbz {

namespace {

constexpr std::size_t kDigestDigits = 64;
/// A host path this long or longer counts as cut, as it would in the system's path buffer.
constexpr std::size_t kPathBufferUnits = 32768;
constexpr std::size_t kReadChunkBytes = 16384;

}

std::string fileSha256Hex(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    platform::Sha256Hasher hasher;
    std::array<char, kReadChunkBytes> chunk;
    while (file.good()) {
        file.read(chunk.data(), chunk.size());
        if (!hasher.feed(std::string_view(chunk.data(), static_cast<std::size_t>(file.gcount()))))
            return {};
    }
    return file.eof() ? hasher.finishHex() : std::string();
}

bool isExpectedHost(std::string_view hostLibraryName, std::string_view expectedDigest)
{
    const auto path = platform::loadedLibraryPath(hostLibraryName);
    if (!path || path->native().empty() || path->native().size() >= kPathBufferUnits)
        return false;
    const std::string digest = fileSha256Hex(*path);
    return digest.size() == kDigestDigits && digest == expectedDigest;
}

}
