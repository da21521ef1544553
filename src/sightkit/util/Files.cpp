#include "sightkit/util/Files.h"

#include "sightkit/util/ErrorOutput.h"

#include <fstream>

namespace grsdk {
namespace {

constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{2} << 30;

}

std::filesystem::path pathFromUtf8(std::string_view path)
{
    return std::u8string(path.begin(), path.end());
}

bool ReadEntireFile(const std::string& utf8Path, SecureBytes* contents, std::string* error)
{
    const std::filesystem::path path = pathFromUtf8(utf8Path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(error, "cannot open file: " + utf8Path);

    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return fail(error, "GetFileSizeEx failed: " + utf8Path);
    if (size > kMaxFileSize)
        return fail(error, "file too large: " + utf8Path);

    SecureBytes bytes(size);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return fail(error, (file.bad() ? "ReadFile failed: " : "short read: ") + utf8Path);
    *contents = std::move(bytes);
    return true;
}

}
