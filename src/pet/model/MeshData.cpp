/*
 * Parses a model file from memory in one forward pass. The reader moves a cursor over the bytes
 * and throws Malformed at the first failed check, and readPuppetData turns that into an error
 * result. Sections are read in file order, because the indices in each are checked against the
 * sections already loaded.
 */
#include "pet/model/MeshData.h"

#include <cmath>
#include <cstring>

namespace lumiaro::puppet {

namespace {

constexpr char kMagic[4] = {'L', 'P', 'U', 'P'};
constexpr std::uint32_t kMaxItems = 4096;
constexpr std::uint32_t kMaxVertices = 65535;
constexpr std::uint32_t kMaxKeyforms = 1024;
constexpr std::uint32_t kMaxGridCells = 64;
constexpr std::uint32_t kMaxTextures = 64;
constexpr std::uint32_t kMaxMasks = 8;

// Thrown inside this file only; the reason becomes the error text of the result.
struct Malformed {
    std::string reason;
};

// A cursor over bytes it does not own, which must stay alive while it reads. Each read names what
// it was after, so an error tells where the file broke.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    void need(std::size_t n, const char* what) const
    {
        // The subtraction cannot wrap, since the cursor moves only past bytes already checked.
        // Comparing with the remainder also avoids overflow in a sum of cursor and length.
        if (m_bytes.size() - m_at < n)
            throw Malformed{std::string("truncated at ") + what};
    }

    std::uint32_t u32(const char* what)
    {
        need(4, what);
        std::uint32_t v = 0;
        // Building the value byte by byte gives the same result on any host byte order: 01 02 00
        // 00 reads as 513.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(m_bytes[m_at + i]) << (8 * i);
        m_at += 4;
        return v;
    }

    std::int32_t i32(const char* what) { return std::int32_t(u32(what)); }

    std::uint8_t u8(const char* what)
    {
        need(1, what);
        return m_bytes[m_at++];
    }

    std::uint16_t u16(const char* what)
    {
        need(2, what);
        const std::uint16_t v = std::uint16_t(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
        m_at += 2;
        return v;
    }

    float f32(const char* what)
    {
        const std::uint32_t bits = u32(what);
        float v;
        std::memcpy(&v, &bits, 4);
        // Infinity and NaN stop here, so later range and order comparisons deal only with ordinary
        // numbers.
        if (!std::isfinite(v))
            throw Malformed{std::string("not a finite number in ") + what};
        return v;
    }

    std::vector<float> floats(std::size_t n, const char* what)
    {
        // The whole run is checked before the vector is allocated, so a count larger than the file
        // cannot claim memory for it.
        need(n * 4, what);
        std::vector<float> out(n);
        for (auto& v : out)
            v = f32(what);
        return out;
    }

    std::string text(const char* what)
    {
        // A 16-bit byte length comes first, with no terminator; the bytes are kept as they are.
        const std::uint16_t n = u16(what);
        need(n, what);
        std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
        m_at += n;
        return s;
    }

    std::uint32_t count(std::uint32_t limit, const char* what)
    {
        const std::uint32_t n = u32(what);
        if (n > limit)
            throw Malformed{std::string("too many ") + what};
        return n;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Accepts 0 to bound − 1, and −1 as "none" where the caller allows it. With a bound of 0, only −1
// can pass.
int checkedIndex(std::int32_t value, int bound, bool allowNone, const char* what)
{
    if ((allowNone && value == -1) || (value >= 0 && value < bound))
        return value;
    throw Malformed{std::string("index out of range in ") + what};
}

// Reads only the axes of the grid; the keyform values follow in the file and are read by the
// caller, keyformCount() of them.
KeyformGrid readGrid(Reader& in, int parameterCount, const char* what)
{
    KeyformGrid grid;
    const std::uint32_t bindings = in.count(8, what);
    std::uint64_t keyforms = 1;
    for (std::uint32_t b = 0; b < bindings; ++b) {
        KeyformGrid::Binding binding;
        binding.parameter = checkedIndex(in.i32(what), parameterCount, false, what);
        const std::uint32_t keys = in.count(kMaxKeyforms, what);
        if (keys == 0)
            throw Malformed{std::string("binding without keys in ") + what};
        binding.keys = in.floats(keys, what);
        // Keys must rise strictly, so equal neighbours are refused too and the distance between
        // two keys is never zero.
        for (std::size_t k = 1; k < binding.keys.size(); ++k)
            if (!(binding.keys[k] > binding.keys[k - 1]))
                throw Malformed{std::string("keys not ascending in ") + what};
        // Checked after each binding, so the product stays at or below 1024 × 1024 before it is
        // refused. Bindings with 3 and 2 keys make 6 keyforms.
        keyforms *= keys;
        if (keyforms > kMaxKeyforms)
            throw Malformed{std::string("too many keyforms in ") + what};
        grid.bindings.push_back(std::move(binding));
    }
    return grid;
}

DeformerData readDeformer(Reader& in, const PuppetData& data, int index)
{
    DeformerData d;
    d.id = internId(in.text("deformer id"));
    const std::uint8_t kind = in.u8("deformer kind");
    if (kind > 1)
        throw Malformed{"unknown deformer kind"};
    d.kind = DeformerKind(kind);
    // Parents come first, so one pass in file order evaluates every deformer after its parent.
    d.parent = checkedIndex(in.i32("deformer parent"), index, true, "deformer parent");
    d.part = checkedIndex(in.i32("deformer part"), int(data.parts.size()), true, "deformer part");
    if (d.kind == DeformerKind::Warp) {
        // Rows and columns count cells, not points. They must be known before the keyforms are
        // read, as they decide how many values each one holds.
        d.rows = int(in.count(kMaxGridCells, "warp rows"));
        d.columns = int(in.count(kMaxGridCells, "warp columns"));
        if (d.rows == 0 || d.columns == 0)
            throw Malformed{"empty warp grid"};
    }
    d.grid = readGrid(in, int(data.parameters.size()), "deformer keyforms");
    // Each keyform stores its opacity and then its values; here they are split into two arrays,
    // both in keyform order.
    const int keyforms = d.grid.keyformCount();
    for (int k = 0; k < keyforms; ++k) {
        d.opacities.push_back(in.f32("deformer opacity"));
        const std::vector<float> values =
            in.floats(std::size_t(d.valuesPerKeyform()), "deformer keyform");
        d.values.insert(d.values.end(), values.begin(), values.end());
    }
    return d;
}

MeshData readMesh(Reader& in, const PuppetData& data, int index, int meshCount)
{
    MeshData m;
    m.id = internId(in.text("mesh id"));
    m.parent = checkedIndex(in.i32("mesh parent"), int(data.deformers.size()), true, "mesh parent");
    m.part = checkedIndex(in.i32("mesh part"), int(data.parts.size()), true, "mesh part");
    // This is an index, not a count, so the limit is one less than the number of textures: 0 to 63
    // pass.
    m.texture = int(in.count(kMaxTextures - 1, "mesh texture"));
    m.drawOrder = in.i32("mesh draw order");
    // Only the lowest bit has a meaning here; the others are ignored.
    m.culling = (in.u8("mesh flags") & 1u) != 0;
    m.vertexCount = int(in.count(kMaxVertices, "vertices"));
    m.uvs = in.floats(std::size_t(m.vertexCount) * 2, "uvs");
    const std::uint32_t indices = in.count(kMaxVertices * 3, "indices");
    if (indices % 3 != 0)
        throw Malformed{"indices not in triangles"};
    in.need(indices * 2, "indices");
    for (std::uint32_t i = 0; i < indices; ++i) {
        const std::uint16_t v = in.u16("indices");
        // With at most 65535 vertices, every valid index fits in 16 bits. A mesh without vertices
        // can have no indices.
        if (v >= m.vertexCount)
            throw Malformed{"vertex index out of range"};
        m.indices.push_back(v);
    }
    const std::uint32_t masks = in.count(kMaxMasks, "masks");
    for (std::uint32_t i = 0; i < masks; ++i) {
        // Checked against the announced number of meshes, not those loaded so far, because a mask
        // may come later in the file.
        const int mask = checkedIndex(in.i32("mask"), meshCount, false, "mask");
        if (mask == index)
            throw Malformed{"mesh masks itself"};
        m.masks.push_back(mask);
    }
    m.grid = readGrid(in, int(data.parameters.size()), "mesh keyforms");
    const int keyforms = m.grid.keyformCount();
    for (int k = 0; k < keyforms; ++k) {
        m.opacities.push_back(in.f32("mesh opacity"));
        const std::vector<float> p = in.floats(std::size_t(m.vertexCount) * 2, "mesh keyform");
        m.positions.insert(m.positions.end(), p.begin(), p.end());
    }
    return m;
}

PuppetData readAll(Reader& in)
{
    in.need(4, "magic");
    char magic[4];
    for (char& c : magic)
        c = char(in.u8("magic"));
    if (std::memcmp(magic, kMagic, 4) != 0)
        throw Malformed{"not a model file"};
    const std::uint32_t version = in.u32("version");
    if (version != kPuppetFormatVersion)
        throw Malformed{"unsupported version " + std::to_string(version)};
    // The flags are skipped, but their four bytes must be there.
    in.u32("flags");

    PuppetData data;
    data.canvasWidth = in.f32("canvas");
    data.canvasHeight = in.f32("canvas");
    data.originX = in.f32("canvas");
    data.originY = in.f32("canvas");
    data.pixelsPerUnit = in.f32("canvas");
    if (!(data.canvasWidth > 0 && data.canvasHeight > 0 && data.pixelsPerUnit > 0))
        throw Malformed{"empty canvas"};

    const std::uint32_t parameters = in.count(kMaxItems, "parameters");
    for (std::uint32_t i = 0; i < parameters; ++i) {
        ParameterData p;
        p.id = internId(in.text("parameter id"));
        p.minimum = in.f32("parameter");
        p.maximum = in.f32("parameter");
        p.defaultValue = in.f32("parameter");
        // The bounds are inclusive, so a parameter whose minimum, default and maximum are equal is
        // accepted.
        if (!(p.minimum <= p.defaultValue && p.defaultValue <= p.maximum))
            throw Malformed{"parameter default outside its range"};
        data.parameters.push_back(p);
    }
    const std::uint32_t parts = in.count(kMaxItems, "parts");
    for (std::uint32_t i = 0; i < parts; ++i) {
        PartData p;
        p.id = internId(in.text("part id"));
        p.opacity = in.f32("part opacity");
        // A part may name only an earlier part as its parent, which rules out cycles.
        p.parent = checkedIndex(in.i32("part parent"), int(i), true, "part parent");
        data.parts.push_back(p);
    }
    const std::uint32_t deformers = in.count(kMaxItems, "deformers");
    for (std::uint32_t i = 0; i < deformers; ++i)
        data.deformers.push_back(readDeformer(in, data, int(i)));
    const std::uint32_t meshes = in.count(kMaxItems, "meshes");
    for (std::uint32_t i = 0; i < meshes; ++i)
        data.meshes.push_back(readMesh(in, data, int(i), int(meshes)));
    // Leftover bytes mean the counts and the content disagree, so the file is refused even though
    // everything parsed.
    if (!in.atEnd())
        throw Malformed{"trailing bytes"};
    return data;
}

}

// Without bindings the product stays 1: a shape that depends on no parameter still has one
// keyform.
int KeyformGrid::keyformCount() const
{
    int n = 1;
    for (const Binding& b : bindings)
        n *= int(b.keys.size());
    return n;
}

int DeformerData::valuesPerKeyform() const
{
    // A warp stores x and y for each grid point, one more point than cells in each direction: 2
    // rows and 3 columns give 3 × 4 × 2 = 24 values.
    return kind == DeformerKind::Rotation ? 4 : (rows + 1) * (columns + 1) * 2;
}

PuppetDataResult readPuppetData(std::span<const std::uint8_t> bytes)
{
    // Only format errors are turned into a result; others, such as a failed allocation, pass
    // through to the caller. A partly filled model is dropped with the exception.
    try {
        Reader in(bytes);
        return {readAll(in), {}};
    } catch (const Malformed& e) {
        return {std::nullopt, e.reason};
    }
}

}
