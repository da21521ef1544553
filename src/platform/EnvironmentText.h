#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Texts that name environment variables as "%NAME%", as an expandable registry value or a
/// shortcut's target does. Any thread.
namespace platform {

/// The value of a variable, empty when it is not set.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// `text` with each "%NAME%" (one or more characters other than '%' between two) replaced by
/// the lookup's value, read left to right. A name the lookup does not know stays as written, its
/// closing '%' included, and the scan goes on after it; a lone or doubled '%' stays too.
std::string expandVariables(std::string_view text, const VariableLookup& lookup);

/// `expandVariables` with this process's environment.
std::string expandEnvironmentVariables(std::string_view text);

}
