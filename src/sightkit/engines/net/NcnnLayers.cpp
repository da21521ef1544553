#include "sightkit/engines/net/NcnnLayers.h"

#include "sightkit/util/ErrorOutput.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

namespace grsdk::ncnnfile {
namespace {

using Count = std::int64_t;

// Pads that ask for "same" output sides, upper or lower, in place of numbers.
constexpr int kPadSameUpper = -233;
constexpr int kPadSameLower = -234;
// A side of Reshape that is not given, and one to be inferred from the others.
constexpr int kSideAbsent = -233;
constexpr int kSideInferred = -1;
constexpr int kLargestActivation = 6;
constexpr int kLargestPadMode = 3;
constexpr int kLargestPermuteOrder = 23;
// Above this the quantisation term also scales the layer's output.
constexpr int kScaledOutputTerm = 100;

// The type tags in front of a weight array, and how many bytes each value takes after them.
constexpr std::uint32_t kFloat32Tag = 0;
constexpr std::uint32_t kFloat32ScaledTag = 0x0002C056;
constexpr std::uint32_t kFloat16Tag = 0x01306B47;
constexpr std::uint32_t kInt8Tag = 0x000D4B38;
constexpr Count kQuantisationTable = 256 * sizeof(float);
constexpr Count kTagBytes = sizeof(std::uint32_t);

enum class Kind { Integer, Number, Numbers };

struct Key {
    int id;
    Kind kind;
};

// The keys that each type reads, and of what kind.
constexpr Key kConvolutionKeys[] = {
    {0, Kind::Integer},  {1, Kind::Integer},  {11, Kind::Integer}, {2, Kind::Integer},
    {12, Kind::Integer}, {3, Kind::Integer},  {13, Kind::Integer}, {4, Kind::Integer},
    {15, Kind::Integer}, {14, Kind::Integer}, {16, Kind::Integer}, {18, Kind::Number},
    {5, Kind::Integer},  {6, Kind::Integer},  {8, Kind::Integer},  {9, Kind::Integer},
    {10, Kind::Numbers}, {19, Kind::Integer},
};
constexpr int kGroupKey = 7;
constexpr Key kDepthWiseKeys[] = {
    {0, Kind::Integer},  {1, Kind::Integer},  {11, Kind::Integer},        {2, Kind::Integer},
    {12, Kind::Integer}, {3, Kind::Integer},  {13, Kind::Integer},        {4, Kind::Integer},
    {15, Kind::Integer}, {14, Kind::Integer}, {16, Kind::Integer},        {18, Kind::Number},
    {5, Kind::Integer},  {6, Kind::Integer},  {kGroupKey, Kind::Integer}, {8, Kind::Integer},
    {9, Kind::Integer},  {10, Kind::Numbers}, {19, Kind::Integer},
};
constexpr Key kInnerProductKeys[] = {{0, Kind::Integer}, {1, Kind::Integer}, {2, Kind::Integer},
                                     {8, Kind::Integer}, {9, Kind::Integer}, {10, Kind::Numbers}};
constexpr Key kPoolingKeys[] = {
    {0, Kind::Integer},  {1, Kind::Integer}, {11, Kind::Integer}, {2, Kind::Integer},
    {12, Kind::Integer}, {3, Kind::Integer}, {14, Kind::Integer}, {13, Kind::Integer},
    {15, Kind::Integer}, {4, Kind::Integer}, {5, Kind::Integer},  {6, Kind::Integer},
    {7, Kind::Integer},  {8, Kind::Integer}, {18, Kind::Integer},
};
constexpr Key kInputKeys[] = {
    {0, Kind::Integer}, {1, Kind::Integer}, {11, Kind::Integer}, {2, Kind::Integer}};
// Older writers also give Reshape a permute flag.
constexpr Key kReshapeKeys[] = {{0, Kind::Integer},
                                {1, Kind::Integer},
                                {11, Kind::Integer},
                                {2, Kind::Integer},
                                {3, Kind::Integer}};
constexpr Key kAxisKeys[] = {{0, Kind::Integer}};
constexpr Key kSoftmaxKeys[] = {{0, Kind::Integer}, {1, Kind::Integer}};
constexpr Key kSlopeKeys[] = {{0, Kind::Number}};

/// What is known of a blob: its number of dimensions and its sides, 0 where unknown.
struct Shape {
    int dims = 0;
    Count w = 0;
    Count h = 0;
    Count c = 0;

    /// 0 unless every side is known.
    Count total() const
    {
        const Count sides[] = {w, dims >= 2 ? h : 1, dims >= 3 ? c : 1};
        if (dims < 1 || dims > 3 || std::ranges::any_of(sides, [](Count s) { return s <= 0; }))
            return 0;
        return sides[0] * sides[1] * sides[2];
    }
};

/// Counts the bytes that the layers read from the weights, in layer order, as long as every layer
/// that reads weights is one whose reads are known.
class WeightLedger {
public:
    explicit WeightLedger(ByteView weights)
        : m_weights(weights)
    {
    }

    /// An array that starts with its type tag.
    bool tagged(Count count, std::string* error)
    {
        if (!m_tracking)
            return true;
        if (!holds(m_weights, m_offset, kTagBytes))
            return endedEarly(error);
        const std::uint32_t tag = littleEndian(m_weights, m_offset, kTagBytes);
        m_offset += kTagBytes;
        return take(valueBytes(tag, count), error);
    }

    /// An array of float32 without a tag.
    bool plain(Count count, std::string* error)
    {
        return !m_tracking || take(count * Count(sizeof(float)), error);
    }

    /// After a layer whose reads are not known, nothing more is counted.
    void loseTrack() { m_tracking = false; }

    bool ended(std::string* error) const
    {
        return !m_tracking || m_offset == m_weights.size()
               || fail(error, "weights run on past the last layer that reads them");
    }

private:
    static Count alignedTo4(Count bytes) { return (bytes + 3) / 4 * 4; }

    static Count valueBytes(std::uint32_t tag, Count count)
    {
        switch (tag) {
        case kFloat32Tag:
        case kFloat32ScaledTag:
            return count * Count(sizeof(float));
        case kFloat16Tag:
            return alignedTo4(count * Count(sizeof(std::uint16_t)));
        case kInt8Tag:
            return alignedTo4(count);
        default:
            return kQuantisationTable + alignedTo4(count);
        }
    }

    bool take(Count bytes, std::string* error)
    {
        if (bytes < 0 || !holds(m_weights, m_offset, std::size_t(bytes)))
            return endedEarly(error);
        m_offset += std::size_t(bytes);
        return true;
    }

    static bool endedEarly(std::string* error)
    {
        return fail(error, "weights end before the layers that need them");
    }

    ByteView m_weights;
    std::size_t m_offset = 0;
    bool m_tracking = true;
};

/// The checks of one layer, and what it makes of the shapes that reach it.
class LayerCheck {
public:
    LayerCheck(const Layer& layer, WeightLedger& weights, std::string* error)
        : m_layer(layer)
        , m_weights(weights)
        , m_error(error)
    {
    }

    /// The shape of the layer's output, or empty when the layer is refused.
    std::optional<Shape> run(std::span<const Shape> inputs)
    {
        const std::string& type = m_layer.type;
        const Shape in = inputs.empty() ? Shape{} : inputs.front();
        if (type == "Input")
            return keysAre(kInputKeys) ? input() : std::nullopt;
        if (type == "Convolution")
            return keysAre(kConvolutionKeys) ? convolution(in, 1) : std::nullopt;
        if (type == "ConvolutionDepthWise")
            return keysAre(kDepthWiseKeys) ? convolution(in, integer(kGroupKey, 1)) : std::nullopt;
        if (type == "InnerProduct")
            return keysAre(kInnerProductKeys) ? innerProduct(in) : std::nullopt;
        if (type == "Pooling")
            return keysAre(kPoolingKeys) ? pooling(in) : std::nullopt;
        if (type == "Reshape")
            return keysAre(kReshapeKeys) ? reshape(in) : std::nullopt;
        if (type == "Split" || type == "Sigmoid")
            return keysAre({}) ? std::optional(in) : std::nullopt;
        if (type == "ReLU")
            return keysAre(kSlopeKeys) ? std::optional(in) : std::nullopt;
        if (type == "Softmax")
            return keysAre(kSoftmaxKeys) && axisFits(in) ? std::optional(in) : std::nullopt;
        if (type == "Concat")
            return keysAre(kAxisKeys) && axisFits(in) ? std::optional(Shape{}) : std::nullopt;
        if (type == "Permute")
            return keysAre(kAxisKeys) && permuteFits(in) ? std::optional(Shape{}) : std::nullopt;
        // A type not known here: its numbers pass, and what it reads from the weights is unknown.
        m_weights.loseTrack();
        return Shape{};
    }

private:
    int integer(int key, int fallback) const { return m_layer.integer(key, fallback); }

    bool refuse(std::string_view why) const
    {
        return fail(m_error, "param layer " + m_layer.name.substr(0, 80) + " " + std::string(why));
    }

    /// Every key is one that the type reads, of the kind that it reads.
    bool keysAre(std::span<const Key> keys) const
    {
        for (const auto& [id, value] : m_layer.params) {
            const auto key = std::ranges::find(keys, id, &Key::id);
            if (key == keys.end())
                return refuse("has a key that its type does not read: " + std::to_string(id));
            const bool fits = key->kind == Kind::Numbers
                                  ? value.isArray
                                  : !value.isArray && (key->kind == Kind::Number || isInt(value));
            if (!fits)
                return refuse("has a value of the wrong kind for key " + std::to_string(id));
        }
        return true;
    }

    static bool isInt(const ParamValue& value)
    {
        constexpr double kIntRange = 2147483648.0;
        const double number = value.values.front();
        return value.isInteger && number >= -kIntRange && number < kIntRange;
    }

    std::optional<Shape> input() const
    {
        const int w = integer(0, 0);
        const int h = integer(1, 0);
        const int d = integer(11, 0);
        const int c = integer(2, 0);
        if (w < 0 || h < 0 || d < 0 || c < 0)
            return refuse("has a negative side"), std::nullopt;
        if (d > 0)
            return Shape{};
        return Shape{c > 0 ? 3 : h > 0 ? 2 : w > 0 ? 1 : 0, w, h, c};
    }

    /// ReLU, leaky ReLU with its slope, clip with its bounds, sigmoid, mish, hard swish with its
    /// two numbers: the executor reads the numbers that the type needs without looking.
    bool activationFits() const
    {
        constexpr int kNumbersNeeded[kLargestActivation + 1] = {0, 0, 1, 2, 0, 0, 2};
        const int type = integer(9, 0);
        if (type < 0 || type > kLargestActivation)
            return refuse("has an unknown activation");
        const auto found = m_layer.params.find(10);
        const std::size_t given = found == m_layer.params.end() ? 0 : found->second.values.size();
        return given >= std::size_t(kNumbersNeeded[type])
               || refuse("lacks the numbers of its activation");
    }

    /// Pads of at least 0, or for a convolution the marks of "same" sides on every edge.
    bool padsFit(int left, int right, int top, int bottom, bool sameAllowed) const
    {
        const int pads[] = {left, right, top, bottom};
        const bool same = std::ranges::all_of(pads, [](int p) { return p == kPadSameUpper; })
                          || std::ranges::all_of(pads, [](int p) { return p == kPadSameLower; });
        return (sameAllowed && same) || std::ranges::all_of(pads, [](int p) { return p >= 0; })
               || refuse("has a negative pad");
    }

    /// The output side of a window over `side`; 0 where `side` is unknown, -1 where none is left.
    /// `partial` counts a last step that the window only partly covers.
    static Count slide(Count side, Count extent, Count stride, Count padBefore, Count padAfter,
                       bool partial = false)
    {
        if (side <= 0)
            return 0;
        if (padBefore < 0)
            return (side + stride - 1) / stride;
        const Count left = side + padBefore + padAfter - extent;
        return left < 0 ? -1 : (left + (partial ? stride - 1 : 0)) / stride + 1;
    }

    /// Weights, then the bias, then the scales of a quantised layer.
    bool weightsHold(Count count, int outputs, bool bias, int quantised) const
    {
        return m_weights.tagged(count, m_error) && (!bias || m_weights.plain(outputs, m_error))
               && (quantised == 0
                   || (m_weights.plain(outputs + 1, m_error)
                       && (quantised <= kScaledOutputTerm || m_weights.plain(1, m_error))));
    }

    std::optional<Shape> convolution(const Shape& in, int group) const
    {
        const int outputs = integer(0, 0);
        const int kernelW = integer(1, 0);
        const int kernelH = integer(11, kernelW);
        const int dilationW = integer(2, 1);
        const int dilationH = integer(12, dilationW);
        const int strideW = integer(3, 1);
        const int strideH = integer(13, strideW);
        const int padLeft = integer(4, 0);
        const int padRight = integer(15, padLeft);
        const int padTop = integer(14, padLeft);
        const int padBottom = integer(16, padTop);
        const int bias = integer(5, 0);
        const int count = integer(6, 0);
        const int quantised = integer(8, 0);
        if (outputs <= 0 || count <= 0 || group <= 0 || outputs % group != 0)
            return refuse("has no outputs, no weights or outputs that its groups do not share"),
                   std::nullopt;
        if (kernelW <= 0 || kernelH <= 0 || dilationW <= 0 || dilationH <= 0 || strideW <= 0
            || strideH <= 0)
            return refuse("has a kernel, dilation or stride below 1"), std::nullopt;
        if (!padsFit(padLeft, padRight, padTop, padBottom, true) || !activationFits())
            return std::nullopt;
        if ((bias != 0 && bias != 1) || quantised < 0 || integer(19, 0) != 0)
            return refuse("has an unknown bias, quantisation or weight source"), std::nullopt;
        const Count perInput = Count(outputs) * kernelW * kernelH;
        if (count % perInput != 0)
            return refuse("has a weight count that its outputs and kernel do not divide"),
                   std::nullopt;
        if (in.c > 0 && (in.c % group != 0 || count / perInput != in.c / group))
            return refuse("has a weight count that does not fit the channels that reach it"),
                   std::nullopt;
        if (!weightsHold(count, outputs, bias != 0, quantised))
            return std::nullopt;
        const Count extentW = Count(dilationW) * (kernelW - 1) + 1;
        const Count extentH = Count(dilationH) * (kernelH - 1) + 1;
        const Count w = slide(in.w, extentW, strideW, padLeft, padRight);
        const Count h = in.dims >= 2 ? slide(in.h, extentH, strideH, padTop, padBottom) : 0;
        if (w < 0 || h < 0)
            return refuse("has a kernel larger than its padded input"), std::nullopt;
        return Shape{3, w, h, outputs};
    }

    std::optional<Shape> innerProduct(const Shape& in) const
    {
        const int outputs = integer(0, 0);
        const int bias = integer(1, 0);
        const int count = integer(2, 0);
        const int quantised = integer(8, 0);
        if (outputs <= 0 || count <= 0 || count % outputs != 0)
            return refuse("has no outputs or a weight count that they do not divide"), std::nullopt;
        if ((bias != 0 && bias != 1) || quantised < 0 || !activationFits())
            return refuse("has an unknown bias or quantisation"), std::nullopt;
        if (const Count total = in.total(); total > 0 && count / outputs != total)
            return refuse("has a weight count that does not fit the input that reaches it"),
                   std::nullopt;
        if (!weightsHold(count, outputs, bias != 0, quantised))
            return std::nullopt;
        return Shape{1, outputs, 0, 0};
    }

    std::optional<Shape> pooling(const Shape& in) const
    {
        const int type = integer(0, 0);
        const int kernelW = integer(1, 0);
        const int kernelH = integer(11, kernelW);
        const int strideW = integer(2, 1);
        const int strideH = integer(12, strideW);
        const int padLeft = integer(3, 0);
        const int padRight = integer(14, padLeft);
        const int padTop = integer(13, padLeft);
        const int padBottom = integer(15, padTop);
        const int global = integer(4, 0);
        const int padMode = integer(5, 0);
        const int adaptive = integer(7, 0);
        const int outW = integer(8, 0);
        const int outH = integer(18, outW);
        const int flags[] = {type, global, integer(6, 0), adaptive};
        if (std::ranges::any_of(flags, [](int flag) { return flag != 0 && flag != 1; })
            || padMode < 0 || padMode > kLargestPadMode)
            return refuse("has an unknown pooling, padding or averaging"), std::nullopt;
        if (global)
            return Shape{in.c > 0 ? 1 : 0, in.c, 0, 0};
        if (adaptive) {
            if (outW <= 0 || outH <= 0)
                return refuse("has no adaptive output side"), std::nullopt;
            return Shape{3, outW, outH, in.c};
        }
        if (kernelW <= 0 || kernelH <= 0 || strideW <= 0 || strideH <= 0)
            return refuse("has a kernel or stride below 1"), std::nullopt;
        if (!padsFit(padLeft, padRight, padTop, padBottom, false))
            return std::nullopt;
        // The first pad mode pads the tail for a last, partial window; the first two add nothing
        // else. The sides after the others are left unknown.
        constexpr int kFullPadding = 0;
        constexpr int kValidPadding = 1;
        const bool exact = padMode == kFullPadding || padMode == kValidPadding;
        const bool partial = padMode == kFullPadding;
        const Count w = slide(in.w, kernelW, strideW, padLeft, padRight, partial);
        const Count h =
            in.dims >= 2 ? slide(in.h, kernelH, strideH, padTop, padBottom, partial) : 0;
        if (exact && (w < 0 || h < 0))
            return refuse("has a kernel larger than its padded input"), std::nullopt;
        return Shape{in.dims, exact ? w : 0, exact ? h : 0, in.c};
    }

    std::optional<Shape> reshape(const Shape& in) const
    {
        const int sides[] = {integer(0, kSideAbsent), integer(1, kSideAbsent),
                             integer(2, kSideAbsent)};
        if (integer(3, 0) != 0 || integer(11, kSideAbsent) != kSideAbsent)
            return refuse("asks for a permute or a fourth side"), std::nullopt;
        const int dims = int(std::ranges::find(sides, kSideAbsent) - std::begin(sides));
        const auto given = std::span(sides).first(dims);
        const bool absentAfter = std::all_of(std::begin(sides) + dims, std::end(sides),
                                             [](int side) { return side == kSideAbsent; });
        if (dims == 0 || !absentAfter
            || std::ranges::any_of(given, [](int side) { return side < kSideInferred; })
            || std::ranges::count(given, kSideInferred) > 1)
            return refuse("has sides that do not describe a shape"), std::nullopt;
        const Count inSides[] = {in.w, in.h, in.c};
        Count out[] = {0, 0, 0};
        Count product = 1;
        for (int i = 0; i < dims; ++i) {
            out[i] = given[i] == 0 ? inSides[i] : given[i];
            if (out[i] > 0)
                product *= out[i];
        }
        const Count total = in.total();
        for (int i = 0; i < dims; ++i) {
            if (given[i] == kSideInferred)
                out[i] = total > 0 && total % product == 0 ? total / product : 0;
        }
        const Shape shape{dims, out[0], out[1], out[2]};
        if (total > 0 && shape.total() > 0 && shape.total() != total)
            return refuse("has sides whose product differs from its input's"), std::nullopt;
        return shape;
    }

    /// An axis within the input's dimensions, counted from either end.
    bool axisFits(const Shape& in) const
    {
        const int axis = integer(0, 0);
        return in.dims == 0 || (axis >= -in.dims && axis < in.dims)
               || refuse("has an axis that its input lacks");
    }

    bool permuteFits(const Shape& in) const
    {
        // The orders of 1, 2 and 3 dimensions, and beyond.
        constexpr int kOrders[] = {1, 1, 2, 6};
        const int order = integer(0, 0);
        const int orders = in.dims >= 1 && in.dims <= 3 ? kOrders[in.dims] : 0;
        return (order >= 0 && order <= kLargestPermuteOrder && (orders == 0 || order < orders))
               || refuse("has an unknown order");
    }

    const Layer& m_layer;
    WeightLedger& m_weights;
    std::string* m_error;
};

}

bool checkLayers(const Graph& graph, ByteView weights, std::string* error)
{
    WeightLedger ledger(weights);
    std::map<std::string_view, Shape> shapes;
    for (const Layer& layer : graph.layers) {
        std::vector<Shape> inputs;
        for (const std::string& bottom : layer.bottoms)
            inputs.push_back(shapes[bottom]);
        const std::optional<Shape> output = LayerCheck(layer, ledger, error).run(inputs);
        if (!output)
            return false;
        // What a layer of several outputs gives each of them is known only of Split.
        const bool sameForAll = layer.tops.size() == 1 || layer.type == "Split";
        for (const std::string& top : layer.tops)
            shapes[top] = sameForAll ? *output : Shape{};
    }
    return ledger.ended(error);
}

std::optional<Graph> readNetwork(std::string_view text, ByteView weights, std::string* error)
{
    std::optional<Graph> graph = parseParam(text, error);
    if (!graph || !checkLayers(*graph, weights, error))
        return std::nullopt;
    return graph;
}

}
