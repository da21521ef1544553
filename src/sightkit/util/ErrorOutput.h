#pragma once

#include <string>
#include <utility>

namespace grsdk {

/// Ends an operation that reports through an optional error text: `return fail(error, "…");`.
inline bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

}
