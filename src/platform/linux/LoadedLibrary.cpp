#include "platform/LoadedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <string>

namespace platform {

std::optional<std::filesystem::path> loadedLibraryPath(std::string_view name)
{
    void* handle = ::dlopen(std::string(name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return std::nullopt;
    link_map* library = nullptr;
    std::optional<std::filesystem::path> path;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library && library->l_name
        && library->l_name[0] != '\0')
        path = library->l_name;
    ::dlclose(handle);
    return path;
}

bool pinLibraryContaining(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return false;
    // The handle is never closed: the library stays loaded with the process.
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}
