#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumiaro::pbz {

/// Whether the process runs the one build of the scripting host that this module accepts: the
/// loaded host library's file has exactly the SHA-256 digest `expectedDigest` (64 lower-case
/// hexadecimal digits), compared byte for byte.
bool isExpectedHost(std::string_view hostLibraryName, std::string_view expectedDigest);

/// The SHA-256 of the file's bytes in lower-case hexadecimal; empty when it cannot be read whole.
std::string fileSha256Hex(const std::filesystem::path& path);

}
