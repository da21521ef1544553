#include "TestPaths.h"

#include "../support/TestFolders.h"

#include <fstream>
#include <iterator>

namespace test {

std::filesystem::path scratchFolder()
{
    const auto folder = testing_support::privateRoot() / "scratch";
    std::filesystem::create_directories(folder);
    return folder;
}

std::optional<std::string> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool replaceFileContents(const std::filesystem::path& file, std::string_view contents)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return static_cast<bool>(out.flush());
}

}
