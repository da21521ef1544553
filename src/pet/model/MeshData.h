#pragma once

#include "pet/model/PuppetId.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumiaro::puppet {

/// A grid of keyforms over some parameters: each binding names a parameter and its key values,
/// and the keyforms run with the first binding fastest.
struct KeyformGrid {
    struct Binding {
        int parameter = 0;
        std::vector<float> keys;
    };
    std::vector<Binding> bindings;
    int keyformCount() const;
};

struct ParameterData {
    PuppetId id;
    float minimum = 0;
    float maximum = 0;
    float defaultValue = 0;
};

struct PartData {
    PuppetId id;
    float opacity = 1;
    int parent = -1;
};

enum class DeformerKind : std::uint8_t { Rotation = 0, Warp = 1 };

/// A rotation turns and scales its children about an origin; a warp maps its children's unit
/// square onto a grid of points.
struct DeformerData {
    PuppetId id;
    DeformerKind kind = DeformerKind::Rotation;
    int parent = -1;
    int part = -1;
    int rows = 0;
    int columns = 0;
    KeyformGrid grid;
    std::vector<float> opacities; // one per keyform
    std::vector<float> values; // rotation: origin x, origin y, angle (degrees), scale; warp: points
    int valuesPerKeyform() const;
};

struct MeshData {
    PuppetId id;
    int parent = -1;
    int part = -1;
    int texture = 0;
    int drawOrder = 0;
    bool culling = false;
    int vertexCount = 0;
    std::vector<float> uvs;
    std::vector<std::uint16_t> indices;
    std::vector<int> masks;
    KeyformGrid grid;
    std::vector<float> opacities;
    std::vector<float> positions; // vertexCount × 2 per keyform
};

/// The whole of a model file: canvas, parameters, parts, deformers parents first, meshes.
struct PuppetData {
    float canvasWidth = 0; // pixels
    float canvasHeight = 0;
    float originX = 0;
    float originY = 0;
    float pixelsPerUnit = 1;
    std::vector<ParameterData> parameters;
    std::vector<PartData> parts;
    std::vector<DeformerData> deformers;
    std::vector<MeshData> meshes;
};

/// Reads the binary model format: "LPUP", version 1, little-endian. Every count, index and length
/// is checked against the file; a file that fails any check is refused whole with the reason.
struct PuppetDataResult {
    std::optional<PuppetData> data;
    std::string error;
};
PuppetDataResult readPuppetData(std::span<const std::uint8_t> bytes);

inline constexpr std::uint32_t kPuppetFormatVersion = 1;

}
