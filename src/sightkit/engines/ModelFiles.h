#pragma once

#include "sightkit/util/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The files that the engines read beside their networks: galleries, label arrays, text lists.
/// Sizes are checked against the bytes present before anything is allocated.
namespace grsdk {

/// Reference rows of a retrieval engine; labels[i] names row i.
struct FeatureGallery {
    std::int32_t count = 0;
    std::int32_t dim = 0;
    std::vector<float> values;
    std::vector<std::string> labels;
};

struct NpyArray {
    std::string descr;
    std::vector<std::int32_t> shape;
    ByteView data;
};

struct FloatMatrix {
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::vector<float> values;
};

std::optional<NpyArray> parseNpy(ByteView bytes);
std::optional<FloatMatrix> readNpyFloatMatrix(ByteView bytes);
std::optional<FloatMatrix> readNpyFloatMatrixFile(const std::string& path);
std::optional<std::vector<std::string>> readNpyLabels(ByteView bytes, std::size_t expected);
std::optional<std::vector<std::string>> readNpyLabelsFile(const std::string& path,
                                                          std::size_t expected);

struct GalleryPaths {
    std::string matrix;
    std::string labels;
};

/// The matrix and labels of a gallery named by either file; empty unless both can be read.
std::optional<GalleryPaths> resolveGalleryPaths(const std::string& path);
bool loadNpyGalleryFiles(const std::string& path, FeatureGallery* gallery);
/// A pair of arrays, else a single "RAGL" file.
bool loadGalleryFile(const std::string& path, FeatureGallery* gallery);
bool readRaglGallery(ByteView bytes, FeatureGallery* gallery);

bool fileReadable(const std::string& path);
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

/// Lines without their ends; empty lines are kept, and a final line end opens no line.
std::vector<std::string> splitTextLines(const char* text, std::size_t size);
std::vector<std::string> readTextLines(const std::string& path);

/// Appends one code point as UTF-8.
void appendUtf8(std::string& text, std::uint32_t codePoint);

}
