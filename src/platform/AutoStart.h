#pragma once

#include <filesystem>
#include <string_view>

/// Starting a program when the user logs in to the desktop. An entry is known by its name; it
/// starts one program without arguments. Any thread.
namespace platform::autostart {

/// Writes or replaces the entry `name`; false when it could not be stored.
bool enable(std::string_view name, const std::filesystem::path& program);
/// True when the entry is gone, also when there was none.
bool disable(std::string_view name);
bool isEnabled(std::string_view name);
/// The program that the entry starts; empty without an entry.
std::filesystem::path program(std::string_view name);
/// Where the system keeps the entry.
std::filesystem::path entryFile(std::string_view name);

}
