#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The current user's registry of text values, shared by every process of the user. A key is a
/// path such as "Software\Corvane\Lumiaro"; key and value names are compared ignoring ASCII case.
/// The empty value name is the key's default value. Any thread, any process.
namespace platform::registry {

/// Empty when the key or the value is absent.
std::optional<std::string> read(std::string_view key, std::string_view name);

/// Whether `key` is there: it holds a value or has a key below it.
bool exists(std::string_view key);

/// The names of the keys directly below `key`, in the order they were first stored.
std::vector<std::string> subKeys(std::string_view key);

/// Creates the key when needed. False when the value could not be stored.
bool write(std::string_view key, std::string_view name, std::string_view text);

/// True when the value is gone, also when it was never there.
bool remove(std::string_view key, std::string_view name);

}
