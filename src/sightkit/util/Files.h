#pragma once

#include "sightkit/util/SecureBytes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace grsdk {

std::filesystem::path pathFromUtf8(std::string_view path);

/// Reads a file of at most 2 GiB. `contents` is left alone on failure.
bool ReadEntireFile(const std::string& utf8Path, SecureBytes* contents, std::string* error);

}
