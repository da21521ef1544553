# Writes the header that names the scripting host library the module accepts and its digest.
# Given HOST_FILE, HOST_NAME, OUTPUT and DIGEST (empty: the digest of HOST_FILE).
if(DIGEST STREQUAL "")
    file(SHA256 ${HOST_FILE} DIGEST)
endif()
string(TOLOWER "${DIGEST}" lower)
if(NOT lower MATCHES "^[0-9a-f]+$" OR NOT DIGEST STREQUAL lower)
    message(FATAL_ERROR "PBZ_STAT_RELAY_HOST_DIGEST must be 64 lower-case hexadecimal digits")
endif()
string(LENGTH "${DIGEST}" length)
if(NOT length EQUAL 64)
    message(FATAL_ERROR "PBZ_STAT_RELAY_HOST_DIGEST must be 64 lower-case hexadecimal digits")
endif()
set(content "#pragma once

#include <string_view>

namespace lumiaro::pbz {

/// The scripting host library the module runs in, as the process loaded it.
inline constexpr std::string_view kHostLibraryName = \"${HOST_NAME}\";
/// The SHA-256 of the one build of that library the module accepts.
inline constexpr std::string_view kExpectedHostDigest = \"${DIGEST}\";

}
")
# Rewritten only on a change, so that an unchanged host does not rebuild the module.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE ${OUTPUT} "${content}")
endif()
