#include "sightkit/engines/ModelFiles.h"

#include "sightkit/util/Files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace grsdk {
namespace {

constexpr std::string_view kNpyMagic = "\x93NUMPY";
constexpr std::size_t kMaxNpyHeader = 1048576;
constexpr std::string_view kRaglMagic = "RAGL";

std::size_t findKey(std::string_view header, std::string_view key)
{
    const std::string single = "'" + std::string(key) + "'";
    const std::size_t found = header.find(single);
    return found != std::string_view::npos
               ? found + single.size()
               : header.find("\"" + std::string(key) + "\"") + (key.size() + 2);
}

bool keyPresent(std::string_view header, std::string_view key)
{
    return header.find("'" + std::string(key) + "'") != std::string_view::npos
           || header.find("\"" + std::string(key) + "\"") != std::string_view::npos;
}

std::optional<std::string> headerDescr(std::string_view header)
{
    if (!keyPresent(header, "descr"))
        return std::nullopt;
    const std::size_t colon = header.find(':', findKey(header, "descr"));
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = header.find_first_of("'\"", colon + 1);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = header.find(header[open], open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(header.substr(open + 1, close - open - 1));
}

bool headerFortranOrder(std::string_view header)
{
    if (!keyPresent(header, "fortran_order"))
        return false;
    const std::size_t colon = header.find(':', findKey(header, "fortran_order"));
    if (colon == std::string_view::npos)
        return false;
    const std::size_t isTrue = header.find("True", colon);
    const std::size_t isFalse = header.find("False", colon);
    return isTrue != std::string_view::npos
           && (isFalse == std::string_view::npos || isTrue < isFalse);
}

std::optional<std::vector<std::int32_t>> headerShape(std::string_view header)
{
    if (!keyPresent(header, "shape"))
        return std::nullopt;
    const std::size_t open = header.find('(', findKey(header, "shape"));
    const std::size_t close = open == std::string_view::npos ? open : header.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::vector<std::int32_t> shape;
    std::size_t at = open + 1;
    while (at < close) {
        while (at < close && (header[at] == ' ' || header[at] == ','))
            ++at;
        if (at >= close || header[at] < '0' || header[at] > '9')
            break;
        std::int64_t side = 0;
        while (at < close && header[at] >= '0' && header[at] <= '9') {
            side = side * 10 + (header[at++] - '0');
            if (side > INT32_MAX)
                return std::nullopt;
        }
        shape.push_back(static_cast<std::int32_t>(side));
    }
    if (shape.empty())
        return std::nullopt;
    return shape;
}

std::string replaceSuffix(const std::string& text, std::string_view suffix,
                          std::string_view replacement)
{
    if (!text.ends_with(suffix))
        return text;
    return text.substr(0, text.size() - suffix.size()) + std::string(replacement);
}

std::optional<GalleryPaths> pairFor(const std::string& path)
{
    if (path.ends_with(".labels.npy")) {
        std::string matrix = replaceSuffix(path, ".labels.npy", ".feats.npy");
        if (!fileReadable(matrix))
            matrix = replaceSuffix(path, ".labels.npy", ".emb.npy");
        return GalleryPaths{matrix, path};
    }
    if (path.ends_with(".npz")) {
        std::string matrix = replaceSuffix(path, ".npz", ".emb.npy");
        if (!fileReadable(matrix))
            matrix = replaceSuffix(path, ".npz", ".feats.npy");
        return GalleryPaths{matrix, replaceSuffix(path, ".npz", ".labels.npy")};
    }
    for (std::string_view suffix : {".feats.npy", ".emb.npy"}) {
        if (path.ends_with(suffix))
            return GalleryPaths{path, replaceSuffix(path, suffix, ".labels.npy")};
    }
    return std::nullopt;
}

}

std::optional<NpyArray> parseNpy(ByteView bytes)
{
    if (bytes.size() < 8 || !hasTextAt(bytes, 0, kNpyMagic))
        return std::nullopt;
    const int major = bytes[6];
    if (major < 1 || major > 3)
        return std::nullopt;
    const std::size_t lengthSize = major == 1 ? 2 : 4;
    if (!holds(bytes, 8, lengthSize))
        return std::nullopt;
    const std::size_t headerLength = littleEndian(bytes, 8, lengthSize);
    const std::size_t headerStart = 8 + lengthSize;
    if (headerLength < 1 || headerLength > kMaxNpyHeader
        || !holds(bytes, headerStart, headerLength))
        return std::nullopt;
    const std::string_view header = asText(bytes.subspan(headerStart, headerLength));
    auto descr = headerDescr(header);
    auto shape = headerShape(header);
    if (!descr || !shape || headerFortranOrder(header))
        return std::nullopt;
    return NpyArray{std::move(*descr), std::move(*shape),
                    bytes.subspan(headerStart + headerLength)};
}

std::optional<FloatMatrix> readNpyFloatMatrix(ByteView bytes)
{
    const auto array = parseNpy(bytes);
    if (!array || (array->descr != "<f4" && array->descr != "|f4" && array->descr != "=f4")
        || array->shape.size() != 2 || array->shape[0] <= 0 || array->shape[1] <= 0) {
        return std::nullopt;
    }
    const std::uint64_t count =
        static_cast<std::uint64_t>(array->shape[0]) * static_cast<std::uint64_t>(array->shape[1]);
    if (count > array->data.size() / sizeof(float))
        return std::nullopt;
    FloatMatrix matrix{array->shape[0], array->shape[1], std::vector<float>(count)};
    std::memcpy(matrix.values.data(), array->data.data(), count * sizeof(float));
    return matrix;
}

std::optional<std::vector<std::string>> readNpyLabels(ByteView bytes, std::size_t expected)
{
    const auto array = parseNpy(bytes);
    if (!array || array->shape.size() != 1 || static_cast<std::size_t>(array->shape[0]) != expected
        || array->descr.size() < 3 || (array->descr[0] != '<' && array->descr[0] != '|')
        || array->descr[1] != 'U') {
        return std::nullopt;
    }
    // A width beyond the data can only be refused, or read for no entries, so it stops growing
    // there and cannot overflow.
    const std::uint64_t widthCap = std::uint64_t{array->data.size()} + 1;
    std::uint64_t width = 0;
    for (std::size_t i = 2;
         i < array->descr.size() && std::isdigit(static_cast<unsigned char>(array->descr[i]));
         ++i) {
        width = std::min(widthCap, width * 10 + static_cast<std::uint64_t>(array->descr[i] - '0'));
    }
    if (width == 0 || (expected != 0 && width * 4 > array->data.size() / expected))
        return std::nullopt;
    std::vector<std::string> labels;
    labels.reserve(expected);
    for (std::size_t j = 0; j < expected; ++j) {
        std::string label;
        for (std::size_t k = 0; k < width; ++k) {
            const std::uint32_t codePoint =
                littleEndian(array->data, (j * width + k) * 4, sizeof(std::uint32_t));
            if (codePoint == 0)
                break;
            appendUtf8(label, codePoint);
        }
        labels.push_back(std::move(label));
    }
    return labels;
}

std::optional<FloatMatrix> readNpyFloatMatrixFile(const std::string& path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? readNpyFloatMatrix(*bytes) : std::nullopt;
}

std::optional<std::vector<std::string>> readNpyLabelsFile(const std::string& path,
                                                          std::size_t expected)
{
    const auto bytes = readWholeFile(path);
    return bytes ? readNpyLabels(*bytes, expected) : std::nullopt;
}

std::optional<GalleryPaths> resolveGalleryPaths(const std::string& path)
{
    auto paths = path.empty() ? std::nullopt : pairFor(path);
    if (!paths || !fileReadable(paths->matrix) || !fileReadable(paths->labels))
        return std::nullopt;
    return paths;
}

bool loadNpyGalleryFiles(const std::string& path, FeatureGallery* gallery)
{
    const auto paths = resolveGalleryPaths(path);
    if (!paths)
        return false;
    auto matrix = readNpyFloatMatrixFile(paths->matrix);
    if (!matrix)
        return false;
    auto labels = readNpyLabelsFile(paths->labels, static_cast<std::size_t>(matrix->rows));
    if (!labels)
        return false;
    *gallery = {matrix->rows, matrix->cols, std::move(matrix->values), std::move(*labels)};
    return true;
}

bool readRaglGallery(ByteView bytes, FeatureGallery* gallery)
{
    constexpr std::size_t header = 16;
    if (!holds(bytes, 0, header) || !hasTextAt(bytes, 0, kRaglMagic))
        return false;
    const std::uint64_t count = littleEndian(bytes, 8, 4);
    const std::uint64_t dim = littleEndian(bytes, 12, 4);
    if (count > INT32_MAX || dim > INT32_MAX
        || (dim != 0 && count > (bytes.size() - header) / sizeof(float) / dim)) {
        return false;
    }
    const std::size_t valueBytes = count * dim * sizeof(float);
    gallery->count = static_cast<std::int32_t>(count);
    gallery->dim = static_cast<std::int32_t>(dim);
    gallery->values.resize(count * dim);
    std::memcpy(gallery->values.data(), bytes.data() + header, valueBytes);
    gallery->labels.clear();
    std::size_t at = header + valueBytes;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!holds(bytes, at, 2))
            return false;
        const std::size_t length = littleEndian(bytes, at, 2);
        if (!holds(bytes, at + 2, length))
            return false;
        gallery->labels.emplace_back(asText(bytes.subspan(at + 2, length)));
        at += 2 + length;
    }
    return gallery->labels.size() == count;
}

bool loadGalleryFile(const std::string& path, FeatureGallery* gallery)
{
    if (loadNpyGalleryFiles(path, gallery))
        return true;
    const auto bytes = readWholeFile(path);
    return bytes && readRaglGallery(*bytes, gallery);
}

bool fileReadable(const std::string& path)
{
    return !path.empty() && std::ifstream(pathFromUtf8(path), std::ios::binary).is_open();
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path)
{
    SecureBytes bytes;
    if (path.empty() || !ReadEntireFile(path, &bytes, nullptr))
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::string> splitTextLines(const char* text, std::size_t size)
{
    std::vector<std::string> lines;
    if (!text)
        return lines;
    std::string_view rest(text, size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> readTextLines(const std::string& path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return {};
    return splitTextLines(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void appendUtf8(std::string& text, std::uint32_t codePoint)
{
    if (codePoint == 0)
        return;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0xFFFF) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18 & 0x07));
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}
