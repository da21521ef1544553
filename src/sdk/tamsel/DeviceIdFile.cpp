#include "sdk/tamsel/DeviceIdFile.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Random.h"
#include "platform/Sha256.h"

#include <array>
#include <cstring>
#include <string>
#include <system_error>

namespace Tamsel {
namespace {

constexpr std::size_t kUuidLength = 36;
constexpr std::size_t kQ32Length = 32;
constexpr char kHexDigits[] = "0123456789abcdef";

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

/// 8-4-4-4-12 lower-case hexadecimal digits.
bool isUuid(std::string_view text)
{
    if (text.size() != kUuidLength)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i]))
            return false;
    }
    return true;
}

TamselIdRecord recordFor(const std::string& q36)
{
    TamselIdRecord record{};
    q36.copy(record.q36, kUuidLength);
    const std::string digest = platform::sha256Hex("tamsel/q32/" + q36);
    digest.copy(record.q32, kQ32Length);
    return record;
}

/// A random version-4 UUID.
std::optional<std::string> randomUuid()
{
    std::array<std::byte, 16> bytes{};
    if (!platform::fillRandomBytes(bytes))
        return std::nullopt;
    bytes[6] = (bytes[6] & std::byte{0x0f}) | std::byte{0x40};
    bytes[8] = (bytes[8] & std::byte{0x3f}) | std::byte{0x80};
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const auto value = std::to_integer<unsigned>(bytes[i]);
        text += kHexDigits[value >> 4];
        text += kHexDigits[value & 0xf];
    }
    return text;
}

}

std::filesystem::path deviceIdFile()
{
    const std::filesystem::path folder = platform::localAppDataFolder();
    if (folder.empty())
        return {};
    return folder / "tamsel" / "device_id";
}

std::optional<TamselIdRecord> readDeviceId(const std::filesystem::path& file)
{
    if (file.empty())
        return std::nullopt;
    std::optional<std::string> text = platform::readFile(file);
    if (!text)
        return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
        text->pop_back();
    if (!isUuid(*text))
        return std::nullopt;
    return recordFor(*text);
}

std::optional<TamselIdRecord> makeDeviceId(const std::filesystem::path& file)
{
    if (file.empty())
        return std::nullopt;
    const std::optional<std::string> uuid = randomUuid();
    if (!uuid)
        return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (!platform::replaceFileContents(file, *uuid + "\n"))
        return std::nullopt;
    // Another process may have made one first: the file decides.
    return readDeviceId(file);
}

}
