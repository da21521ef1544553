#pragma once

#include "pet/model/MeshData.h"

#include <memory>
#include <vector>

namespace lumiaro::puppet {

/// A model loaded from its file: parameter and part values that motions and effects set each
/// frame, and the meshes that `update` deforms from them.
class Puppet {
public:
    /// Null when the bytes are not a valid model file; `error` then names the first fault.
    static std::unique_ptr<Puppet> load(std::span<const std::uint8_t> bytes, std::string* error);

    float canvasWidthUnits() const { return m_data.canvasWidth / m_data.pixelsPerUnit; }
    float canvasHeightUnits() const { return m_data.canvasHeight / m_data.pixelsPerUnit; }
    float canvasWidthPixels() const { return m_data.canvasWidth; }
    float pixelsPerUnit() const { return m_data.pixelsPerUnit; }

    int parameterCount() const { return int(m_values.size()); }
    /// −1 when the model has no such parameter.
    int parameterIndex(PuppetId id) const;
    const ParameterData& parameter(int index) const { return m_data.parameters[index]; }
    float value(int index) const { return m_values[index]; }
    float value(PuppetId id) const;
    /// Sets within the parameter's range; `weight` blends from the present value.
    void setValue(int index, float value, float weight = 1);
    void setValue(PuppetId id, float value, float weight = 1);
    void addValue(PuppetId id, float value, float weight = 1);
    void multiplyValue(PuppetId id, float value, float weight = 1);
    void saveParameters();
    void loadParameters();

    int partCount() const { return int(m_partOpacity.size()); }
    int partIndex(PuppetId id) const;
    PuppetId partId(int index) const { return m_data.parts[index].id; }
    float partOpacity(int index) const { return m_partOpacity[index]; }
    void setPartOpacity(int index, float opacity) { m_partOpacity[index] = opacity; }

    /// Deforms every mesh from the present values.
    void update();

    int meshCount() const { return int(m_data.meshes.size()); }
    const MeshData& mesh(int index) const { return m_data.meshes[index]; }
    int meshIndex(PuppetId id) const;
    /// Positions in model units after `update`, two floats a vertex.
    const std::vector<float>& meshPositions(int index) const { return m_positions[index]; }
    float meshOpacity(int index) const { return m_meshOpacity[index]; }
    /// Mesh indices from back to front.
    const std::vector<int>& drawOrder() const { return m_order; }
    int textureCount() const;

private:
    explicit Puppet(PuppetData data);

    struct DeformerState {
        float opacity = 1;
        float originX = 0;
        float originY = 0;
        float angle = 0; // radians, with every rotation above it
        float scale = 1;
        std::vector<float> points; // warp grid in model units
    };

    void evaluateDeformer(int index);
    void toModel(int deformer, float& x, float& y) const;
    float partChainOpacity(int part) const;

    PuppetData m_data;
    std::vector<float> m_values;
    std::vector<float> m_saved;
    std::vector<float> m_partOpacity;
    std::vector<DeformerState> m_deformers;
    std::vector<std::vector<float>> m_positions;
    std::vector<float> m_meshOpacity;
    std::vector<int> m_order;
};

/// The keyforms that the present values blend, with their weights (they sum to 1).
struct KeyformWeight {
    int keyform;
    float weight;
};
std::vector<KeyformWeight> blendKeyforms(const KeyformGrid& grid, const std::vector<float>& values);

}
