#include "BenchSupport.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

namespace {

std::string root;

}

std::filesystem::path usePrivateFolders()
{
    root = (std::filesystem::temp_directory_path() / "lumiaro-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        std::abort();
    std::atexit([] { std::filesystem::remove_all(root); });
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::filesystem::path folder = std::filesystem::path(root) / variable;
        std::filesystem::create_directories(folder);
        setenv(variable, folder.c_str(), 1);
    }
    return root;
}

double procValue(const char* file, std::string_view label)
{
    std::ifstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(label))
            return std::stod(line.substr(label.size()));
    }
    return 0;
}

}
