#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

std::optional<SharedLibrary> SharedLibrary::load(const std::filesystem::path& file,
                                                 std::string* error)
{
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + file.string();
        }
        return std::nullopt;
    }
    return SharedLibrary(handle);
}

std::filesystem::path SharedLibrary::fileName(std::string_view name)
{
    return "lib" + std::string(name) + ".so";
}

std::filesystem::path SharedLibrary::fileContaining(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return std::filesystem::absolute(info.dli_fname);
}

void* SharedLibrary::symbol(const char* name) const
{
    return dlsym(m_handle, name);
}

}
