/*
 * Turns a model's parameter and part values into mesh positions and opacities. Setters change just
 * the stored values; `update` then blends keyforms for each deformer, carries the results into
 * model units through the parent's state, and does the same for the meshes. Deformers are
 * evaluated in list order and read their parent's finished state, so a parent has to stand before
 * its children in the data. Getters for positions and mesh opacity return what the last `update`
 * left.
 */
#include "pet/model/Puppet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro::puppet {

// Multilinear blend with one axis per binding, the first binding varying fastest in the keyform
// index. With keys {-1, 0, 1} at 0.25 and a second binding of two keys at its middle, the first
// axis gives keyforms 1 and 2 with 0.75 and 0.25. The second, with stride 3, splits them into 1,
// 4, 2 and 5 with 0.375, 0.375, 0.125 and 0.125. No bindings yield keyform 0 at full weight.
std::vector<KeyformWeight> blendKeyforms(const KeyformGrid& grid, const std::vector<float>& values)
{
    std::vector<KeyformWeight> out{{0, 1.0f}};
    int stride = 1;
    for (const KeyformGrid::Binding& b : grid.bindings) {
        const float x = values[b.parameter];
        const int n = int(b.keys.size());
        int low = 0;
        float t = 0;
        if (n > 1) {
            if (x <= b.keys.front()) {
                low = 0;
            } else if (x >= b.keys.back()) {
                low = n - 2;
                t = 1;
            } else {
                // Here x lies strictly between the first and last key. The loop stops with x above
                // keys[low] and not above keys[low + 1], so the divisor below is positive even
                // when keys repeat.
                while (low < n - 2 && x > b.keys[low + 1])
                    ++low;
                t = (x - b.keys[low]) / (b.keys[low + 1] - b.keys[low]);
            }
        }
        std::vector<KeyformWeight> next;
        for (const KeyformWeight& w : out) {
            // Zero weights are dropped, so a value exactly on a key adds no second keyform on that
            // axis.
            if (t < 1)
                next.push_back({w.keyform + low * stride, w.weight * (1 - t)});
            if (t > 0)
                next.push_back({w.keyform + (low + 1) * stride, w.weight * t});
        }
        out = std::move(next);
        stride *= n;
    }
    return out;
}

std::unique_ptr<Puppet> Puppet::load(std::span<const std::uint8_t> bytes, std::string* error)
{
    PuppetDataResult read = readPuppetData(bytes);
    if (!read.data) {
        if (error)
            *error = read.error;
        return nullptr;
    }
    return std::unique_ptr<Puppet>(new Puppet(std::move(*read.data)));
}

Puppet::Puppet(PuppetData data)
    : m_data(std::move(data))
{
    for (const ParameterData& p : m_data.parameters)
        m_values.push_back(p.defaultValue);
    // Gives `loadParameters` the defaults to return to when nothing has been saved yet.
    m_saved = m_values;
    for (const PartData& p : m_data.parts)
        m_partOpacity.push_back(p.opacity);
    m_deformers.resize(m_data.deformers.size());
    m_positions.resize(m_data.meshes.size());
    m_meshOpacity.assign(m_data.meshes.size(), 1.0f);
    for (int i = 0; i < meshCount(); ++i)
        m_order.push_back(i);
    // The stable sort keeps meshes of equal draw order in their file order.
    std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        return m_data.meshes[a].drawOrder < m_data.meshes[b].drawOrder;
    });
    // Fills positions and opacities from the defaults, so the getters have data before a caller's
    // first `update`.
    update();
}

int Puppet::parameterIndex(PuppetId id) const
{
    for (int i = 0; i < int(m_data.parameters.size()); ++i)
        if (m_data.parameters[i].id == id)
            return i;
    return -1;
}

float Puppet::value(PuppetId id) const
{
    const int i = parameterIndex(id);
    return i < 0 ? 0 : m_values[i];
}

void Puppet::setValue(int index, float value, float weight)
{
    // An unknown id arrives here as −1 and is ignored.
    if (index < 0 || index >= parameterCount())
        return;
    const ParameterData& p = m_data.parameters[index];
    // A weight of 0.25 moves a value of 10 towards 20 to 12.5; the clamp follows the blend.
    const float v = weight == 1 ? value : m_values[index] * (1 - weight) + value * weight;
    m_values[index] = std::clamp(v, p.minimum, p.maximum);
}

void Puppet::setValue(PuppetId id, float value, float weight)
{
    setValue(parameterIndex(id), value, weight);
}

void Puppet::addValue(PuppetId id, float value, float weight)
{
    const int i = parameterIndex(id);
    // The weight scales the addend here, so `setValue` runs at its default full weight and only
    // clamps.
    if (i >= 0)
        setValue(i, m_values[i] + value * weight);
}

void Puppet::multiplyValue(PuppetId id, float value, float weight)
{
    const int i = parameterIndex(id);
    // The weight draws the factor towards 1: a factor of 0.5 at weight 0.5 multiplies by 0.75.
    if (i >= 0)
        setValue(i, m_values[i] * (1 + (value - 1) * weight));
}

void Puppet::saveParameters()
{
    m_saved = m_values;
}

void Puppet::loadParameters()
{
    m_values = m_saved;
}

int Puppet::partIndex(PuppetId id) const
{
    for (int i = 0; i < int(m_data.parts.size()); ++i)
        if (m_data.parts[i].id == id)
            return i;
    return -1;
}

int Puppet::meshIndex(PuppetId id) const
{
    for (int i = 0; i < meshCount(); ++i)
        if (m_data.meshes[i].id == id)
            return i;
    return -1;
}

int Puppet::textureCount() const
{
    // Highest texture index plus one, so indices that no mesh uses are counted too.
    int n = 0;
    for (const MeshData& m : m_data.meshes)
        n = std::max(n, m.texture + 1);
    return n;
}

float Puppet::partChainOpacity(int part) const
{
    float opacity = 1;
    // The walk ends at a negative parent, so parent links must not form a loop.
    for (int p = part; p >= 0; p = m_data.parts[p].parent)
        opacity *= m_partOpacity[p];
    return opacity;
}

// Maps a point from the deformer's local space straight to model units. One step is enough because
// the stored state already includes every deformer above it.
void Puppet::toModel(int deformer, float& x, float& y) const
{
    if (deformer < 0)
        return;
    const DeformerData& d = m_data.deformers[deformer];
    const DeformerState& s = m_deformers[deformer];
    if (d.kind == DeformerKind::Rotation) {
        const float c = std::cos(s.angle) * s.scale;
        const float n = std::sin(s.angle) * s.scale;
        // Both output lines need the old x, which the first one overwrites.
        const float px = x;
        x = s.originX + c * px - n * y;
        y = s.originY + n * px + c * y;
        return;
    }
    // Bilinear over the grid cell; outside the unit square the edge cells extend linearly.
    const float u = x * float(d.columns);
    const float v = y * float(d.rows);
    // Clamping the cell but not the fraction is what extends the edge cells: with 4 columns, x =
    // 1.1 gives u = 4.4, column 3 and fu = 1.4.
    const int col = std::clamp(int(std::floor(u)), 0, d.columns - 1);
    const int row = std::clamp(int(std::floor(v)), 0, d.rows - 1);
    const float fu = u - float(col);
    const float fv = v - float(row);
    const int stride = d.columns + 1;
    const auto point = [&](int r, int c, int axis) {
        return s.points[(r * stride + c) * 2 + axis];
    };
    for (int axis = 0; axis < 2; ++axis) {
        const float bottom = point(row, col, axis) * (1 - fu) + point(row, col + 1, axis) * fu;
        const float top = point(row + 1, col, axis) * (1 - fu) + point(row + 1, col + 1, axis) * fu;
        (axis == 0 ? x : y) = bottom * (1 - fv) + top * fv;
    }
}

void Puppet::evaluateDeformer(int index)
{
    const DeformerData& d = m_data.deformers[index];
    DeformerState& s = m_deformers[index];
    const int per = d.valuesPerKeyform();
    std::vector<float> blended(std::size_t(per), 0.0f);
    float opacity = 0;
    for (const KeyformWeight& w : blendKeyforms(d.grid, m_values)) {
        opacity += d.opacities[w.keyform] * w.weight;
        const float* values = d.values.data() + std::size_t(w.keyform) * std::size_t(per);
        for (int i = 0; i < per; ++i)
            blended[i] += values[i] * w.weight;
    }
    float parentOpacity = 1;
    float parentAngle = 0;
    float parentScale = 1;
    // A rotation parent passes on angle and scale; a warp parent passes on opacity alone, so a
    // rotation below it starts from angle 0 and scale 1.
    if (d.parent >= 0) {
        const DeformerState& p = m_deformers[d.parent];
        parentOpacity = p.opacity;
        if (m_data.deformers[d.parent].kind == DeformerKind::Rotation) {
            parentAngle = p.angle;
            parentScale = p.scale;
        }
    }
    s.opacity = opacity * parentOpacity * (d.part >= 0 ? partChainOpacity(d.part) : 1.0f);
    if (d.kind == DeformerKind::Rotation) {
        // A rotation's blended values are origin x, origin y, angle in degrees and scale. The
        // origin is in the parent's space until `toModel` moves it.
        s.originX = blended[0];
        s.originY = blended[1];
        toModel(d.parent, s.originX, s.originY);
        s.angle = parentAngle + blended[2] * std::numbers::pi_v<float> / 180.0f;
        s.scale = parentScale * blended[3];
        return;
    }
    s.points = std::move(blended);
    for (std::size_t i = 0; i + 1 < s.points.size(); i += 2)
        toModel(d.parent, s.points[i], s.points[i + 1]);
}

void Puppet::update()
{
    // Has to finish before the mesh loop, which reads the deformers' points, angles and opacities.
    for (int i = 0; i < int(m_deformers.size()); ++i)
        evaluateDeformer(i);
    for (int i = 0; i < meshCount(); ++i) {
        const MeshData& m = m_data.meshes[i];
        const std::size_t per = std::size_t(m.vertexCount) * 2;
        std::vector<float>& out = m_positions[i];
        out.assign(per, 0.0f);
        float opacity = 0;
        for (const KeyformWeight& w : blendKeyforms(m.grid, m_values)) {
            opacity += m.opacities[w.keyform] * w.weight;
            const float* p = m.positions.data() + std::size_t(w.keyform) * per;
            for (std::size_t k = 0; k < per; ++k)
                out[k] += p[k] * w.weight;
        }
        // Blending happens in the parent's local space; the blended vertices are converted once,
        // afterwards.
        for (std::size_t k = 0; k + 1 < per; k += 2)
            toModel(m.parent, out[k], out[k + 1]);
        const float chain = m.parent >= 0 ? m_deformers[m.parent].opacity : 1.0f;
        // Deformer opacities are left unclamped on the way down; the limit to 0..1 applies to the
        // final product.
        m_meshOpacity[i] = std::clamp(
            opacity * chain * (m.part >= 0 ? partChainOpacity(m.part) : 1.0f), 0.0f, 1.0f);
    }
}

}
