#include "platform/Program.h"

#include <string>

namespace platform {
namespace {

/// Programs here carry no suffix.
constexpr std::string_view kProgramSuffix = "";

}

std::filesystem::path programFile()
{
    std::error_code error;
    auto file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : file;
}

std::filesystem::path programFileName(std::string_view name)
{
    return std::string(name).append(kProgramSuffix);
}

}
