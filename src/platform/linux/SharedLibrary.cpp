#include "platform/SharedLibrary.h"

#include "platform/Program.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {
namespace {

constexpr std::string_view kLibraryPrefix = "lib";
constexpr std::string_view kLibrarySuffix = ".so";

}

std::filesystem::path SharedLibrary::fileName(std::string_view name)
{
    return std::string(kLibraryPrefix).append(name).append(kLibrarySuffix);
}

std::optional<SharedLibrary> SharedLibrary::load(const std::filesystem::path& file,
                                                 std::string* error, Symbols symbols)
{
    const int scope = symbols == Symbols::Shared ? RTLD_GLOBAL : RTLD_LOCAL;
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | scope);
    if (!handle) {
        if (error) {
            const char* reason = ::dlerror();
            *error = reason ? reason : "cannot load " + file.string();
        }
        return std::nullopt;
    }
    return SharedLibrary(handle, file);
}

std::filesystem::path SharedLibrary::fileContaining(const void* address)
{
    Dl_info info{};
    link_map* object = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0
        || !object)
        return {};
    // The program itself is the object without a name.
    if (!object->l_name || object->l_name[0] == '\0')
        return programFile();
    std::error_code error;
    auto file = std::filesystem::canonical(object->l_name, error);
    return error ? std::filesystem::path(object->l_name) : file;
}

void* SharedLibrary::symbol(const std::string& name) const
{
    return ::dlsym(m_handle, name.c_str());
}

}
