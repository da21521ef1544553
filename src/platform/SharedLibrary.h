#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// A shared library loaded into the process. It stays loaded for the life of the process: code
/// that it started (threads, interpreters, registered callbacks) may still point into it.
class SharedLibrary {
public:
    /// Empty when the library cannot be loaded; `error` then says why.
    static std::optional<SharedLibrary> load(const std::filesystem::path& file,
                                             std::string* error = nullptr);

    /// The file name of the library called `name` on this system ("libname.so" here).
    static std::filesystem::path fileName(std::string_view name);

    /// The loaded file (library or program) that holds `address`; empty when none does.
    static std::filesystem::path fileContaining(const void* address);

    /// The exported function `name`, or null.
    template <typename Function>
    Function* function(const char* name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    explicit SharedLibrary(void* handle)
        : m_handle(handle)
    {
    }
    void* symbol(const char* name) const;

    void* m_handle;
};

}
