#include "platform/Shortcuts.h"

#include "platform/WindowsPaths.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::shortcuts {
namespace {

constexpr std::size_t kLinkHeaderSize = 0x4C;
constexpr std::size_t kLinkFlagsOffset = 0x14;
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasLocalBasePath = 0x1;
constexpr std::size_t kLinkInfoFlagsOffset = 8;
constexpr std::size_t kLocalBasePathOffset = 16;
constexpr std::size_t kCommonPathSuffixOffset = 24;
constexpr std::size_t kLinkInfoMinimumSize = 28;

std::string lowerCase(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

template <typename Number>
bool readNumber(const std::string& bytes, std::size_t offset, Number& value)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(Number))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(Number));
    return true;
}

std::string textAt(const std::string& bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return {};
    const auto end = bytes.find('\0', offset);
    return bytes.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

/// The link's local base path with its common suffix, as the Windows side wrote it.
std::string linkTarget(const std::string& bytes)
{
    std::uint32_t headerSize = 0;
    std::uint32_t flags = 0;
    if (!readNumber(bytes, 0, headerSize) || headerSize != kLinkHeaderSize
        || !readNumber(bytes, kLinkFlagsOffset, flags))
        return {};
    std::size_t offset = kLinkHeaderSize;
    if (flags & kHasTargetIdList) {
        std::uint16_t listSize = 0;
        if (!readNumber(bytes, offset, listSize))
            return {};
        offset += sizeof listSize + listSize;
    }
    if (!(flags & kHasLinkInfo))
        return {};
    std::uint32_t infoSize = 0;
    std::uint32_t infoFlags = 0;
    std::uint32_t baseOffset = 0;
    std::uint32_t suffixOffset = 0;
    if (!readNumber(bytes, offset, infoSize) || infoSize < kLinkInfoMinimumSize
        || infoSize > bytes.size() - offset
        || !readNumber(bytes, offset + kLinkInfoFlagsOffset, infoFlags)
        || !readNumber(bytes, offset + kLocalBasePathOffset, baseOffset)
        || !readNumber(bytes, offset + kCommonPathSuffixOffset, suffixOffset))
        return {};
    if (!(infoFlags & kHasLocalBasePath) || baseOffset >= infoSize)
        return {};
    const std::string info = bytes.substr(offset, infoSize);
    std::string path = textAt(info, baseOffset);
    if (suffixOffset != 0 && suffixOffset < infoSize)
        path += textAt(info, suffixOffset);
    return path;
}

/// A desktop entry's string value with its escapes (\\s, \\n, \\t, \\r and a doubled backslash)
/// resolved.
std::string unescapedString(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            text += next;
            break;
        }
    }
    return text;
}

/// The first argument of an "Exec" command: quoted, with its backslash escapes, or up to the first
/// space; a doubled '%' is a literal one.
std::string execProgram(const std::string& command)
{
    std::string program;
    const bool quoted = command.starts_with('"');
    for (std::size_t i = quoted ? 1 : 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted ? c == '"' : c == ' ')
            break;
        if (quoted && c == '\\' && i + 1 < command.size())
            program += command[++i];
        else if (c == '%' && i + 1 < command.size() && command[i + 1] == '%')
            program += command[++i];
        else
            program += c;
    }
    return program;
}

/// The program of a desktop entry's "Exec" line, without its arguments.
std::string desktopEntryProgram(const std::string& content)
{
    bool inEntry = false;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        if (line.starts_with('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.starts_with("Exec="))
            continue;
        return execProgram(unescapedString(line.substr(5)));
    }
    return {};
}

}

std::filesystem::path target(const std::filesystem::path& shortcut)
{
    const std::string suffix = lowerCase(shortcut.extension().string());
    const std::string content = contentOf(shortcut);
    if (suffix == ".lnk") {
        const std::string path = linkTarget(content);
        return path.empty() ? std::filesystem::path() : windows_paths::toLocal(path);
    }
    if (suffix == ".desktop")
        return desktopEntryProgram(content);
    return {};
}

}
