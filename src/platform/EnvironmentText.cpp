/*
 * Copies the text piece by piece into a new string, asking the lookup for each name between two
 * percent signs; inserted values are not scanned again.
 */
#include "platform/EnvironmentText.h"

namespace platform {

std::string expandVariables(std::string_view text, const VariableLookup& lookup)
{
    std::string expanded;
    expanded.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos)
            break;
        expanded.append(text, at, open - at);
        if (close == open + 1) {
            // No name between: the first '%' is text, the second may open a name.
            expanded += '%';
            // In "%%A%" the second '%' is read again as an opening one, giving '%' and then A's
            // value.
            at = close;
            continue;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (const std::optional<std::string> value = lookup(name))
            expanded += *value;
        else
            expanded.append(text, open, close + 1 - open);
        at = close + 1;
    }
    // Also keeps an unpaired '%', since `at` has not moved past it.
    expanded.append(text, at);
    return expanded;
}

}
