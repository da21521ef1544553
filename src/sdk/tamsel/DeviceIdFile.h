#pragma once

#include "sdk/tamsel/TamselApi.h"

#include <filesystem>
#include <optional>

namespace Tamsel {

/// Where the kit keeps the id of this user on this machine.
std::filesystem::path deviceIdFile();

/// The record kept in `file`; empty when there is none or it is damaged.
std::optional<TamselIdRecord> readDeviceId(const std::filesystem::path& file);

/// A new id, kept in `file`; empty when it cannot be kept, so that no unstable id is handed out.
std::optional<TamselIdRecord> makeDeviceId(const std::filesystem::path& file);

}
