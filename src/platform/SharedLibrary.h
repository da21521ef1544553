#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

/// A library loaded into the process. It stays loaded for the life of the process, so that what
/// was taken from it stays valid after the object is gone.
class SharedLibrary {
public:
    /// The file name under which this system keeps the library `name` ("name" as the build names
    /// its target).
    static std::filesystem::path fileName(std::string_view name);

    /// Whether libraries loaded after this one see its symbols and those of what it needs. An
    /// embedded interpreter needs `Shared`: its extension modules expect to find it there.
    enum class Symbols { Private, Shared };

    /// A bare file name is searched for as the system searches for libraries. On failure `error`,
    /// when given, says why.
    static std::optional<SharedLibrary> load(const std::filesystem::path& file,
                                             std::string* error = nullptr,
                                             Symbols symbols = Symbols::Private);

    /// The program or library file that holds `address` (code or data); empty when none does.
    static std::filesystem::path fileContaining(const void* address);

    /// Null when the library has no such symbol.
    void* symbol(const std::string& name) const;

    /// `Function` is a function type: `library.function<int(int)>("twice")`.
    template <typename Function>
    Function* function(const std::string& name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

    /// Sets `function` to the library's `name`. Without one, it says so in `failure` unless that
    /// already tells of an earlier miss, and answers false.
    template <typename Function>
    bool resolve(const std::string& name, Function*& function, std::string& failure) const
    {
        function = this->function<Function>(name);
        if (!function && failure.empty())
            failure = m_file.string() + " has no " + name;
        return function != nullptr;
    }

    const std::filesystem::path& file() const { return m_file; }

private:
    SharedLibrary(void* handle, std::filesystem::path file)
        : m_handle(handle)
        , m_file(std::move(file))
    {
    }

    void* m_handle;
    std::filesystem::path m_file;
};

}
