#include "platform/EnvironmentText.h"

#include <cstdlib>

namespace platform {

std::string expandEnvironmentVariables(std::string_view text)
{
    return expandVariables(text, [](std::string_view name) -> std::optional<std::string> {
        const std::string key(name);
        if (const char* value = std::getenv(key.c_str()))
            return std::string(value);
        return std::nullopt;
    });
}

}
