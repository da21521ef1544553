#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace grsdk {

/// The variable's present value; empty when it is not set.
std::string environmentText(const char* name);

/// The first text that is not empty, for settings with several sources.
std::string firstNonEmpty(std::initializer_list<std::string> texts);

/// The decimal number that `text` starts with, after blanks and a sign; the rest is ignored.
/// Empty without digits or beyond the range of the type.
std::optional<int> parseLeadingInt(const std::string& text);
std::optional<double> parseLeadingDouble(const std::string& text);

}
