/*
 * Turns a network's text into a `Graph` and hands out the weights that its layers need.
 * `parseParam` checks two header lines, gives each layer line to `parseLayer`, which splits it
 * into links and parameter entries, and then has `linksHold` check how the layers join up.
 * Executors later ask a `Layer` for its values by key through `integer`, `number` and `integers`.
 * `WeightReader` keeps no index of layers: it has one offset that moves forward, so callers must
 * ask for arrays in the order and sizes in which the file stores them.
 */
#include "sightkit/engines/net/NcnnParam.h"

#include "sightkit/util/ErrorOutput.h"

#include <charconv>
#include <cstring>
#include <set>
#include <sstream>

namespace grsdk::ncnnfile {
namespace {

constexpr int kMagic = 7767517;
// A list stands under this base minus its id, so key -23303 is the list form of id 3.
constexpr int kArrayKeyBase = -23300;
constexpr int kMaxLayers = 65536;
constexpr int kMaxBlobs = 4 * kMaxLayers;
constexpr int kMaxLinks = 1024;
constexpr std::size_t kMaxArray = 4096;
constexpr std::uint32_t kFloat32Tag = 0;
// The format's readers keep a layer's parameters in a table of 32 and read each word into a
// buffer of fixed length; anything beyond would be read differently or written out of bounds.
constexpr int kParamSlots = 32;
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestNumber = 15;

// Spelling decides `isInteger`, not value: "2" is an integer and "2.0" is not. The whole text must
// be consumed, so "3x" is refused, as is a missing number.
std::optional<float> parseNumber(std::string_view text, bool* isInteger)
{
    if (text.empty() || text.size() > kLongestNumber)
        return std::nullopt;
    *isInteger = text.find_first_of(".eE") == std::string_view::npos;
    float value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads "0=16" as id 0 with the value 16, and "-23303=2,4,8" as id 3 with the list 4, 8, where the
// leading 2 is the length.
bool parseParamEntry(std::string_view entry, Layer& layer)
{
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos)
        return false;
    int key = 0;
    const std::string_view keyText = entry.substr(0, equals);
    if (std::from_chars(keyText.data(), keyText.data() + keyText.size(), key).ptr
        != keyText.data() + keyText.size())
        return false;
    std::string_view valueText = entry.substr(equals + 1);
    ParamValue value;
    const bool isArray = key <= kArrayKeyBase;
    value.isArray = isArray;
    if (isArray)
        key = kArrayKeyBase - key;
    // Checked after the conversion above, so both key forms obey the same range: -23332 becomes 32
    // and is refused, and so is a plain negative key such as -5.
    if (key < 0 || key >= kParamSlots)
        return false;
    if (!isArray) {
        const auto number = parseNumber(valueText, &value.isInteger);
        if (!number)
            return false;
        value.values.push_back(*number);
    } else {
        bool countIsInteger = true;
        const std::size_t comma = valueText.find(',');
        const auto count = parseNumber(valueText.substr(0, comma), &countIsInteger);
        if (!count || !countIsInteger || *count < 0 || *count > kMaxArray)
            return false;
        // A length of 0 needs no comma after it and gives an empty list.
        valueText = comma == std::string_view::npos ? "" : valueText.substr(comma + 1);
        for (int i = 0; i < static_cast<int>(*count); ++i) {
            const std::size_t next = valueText.find(',');
            bool isInteger = true;
            const auto number = parseNumber(valueText.substr(0, next), &isInteger);
            // A length larger than the list ends here, because the text has run out and an empty
            // number is refused.
            if (!number)
                return false;
            // One number written as a float makes the whole list count as not integer.
            value.isInteger = value.isInteger && isInteger;
            value.values.push_back(*number);
            valueText = next == std::string_view::npos ? "" : valueText.substr(next + 1);
        }
        // Numbers left over mean that the length was too small: "1,4,8" still holds "8" here.
        if (!valueText.empty())
            return false;
    }
    // Both key forms share one slot, so a later entry with the same id replaces the earlier one.
    layer.params[key] = std::move(value);
    return true;
}

bool readLinks(std::istringstream& line, int count, std::vector<std::string>& names)
{
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!(line >> name) || name.size() > kLongestName)
            return false;
        names.push_back(std::move(name));
    }
    return true;
}

// The two counts say how many of the following words are names. "Convolution conv1 1 1 data out
// 0=16" takes `data` as bottom, `out` as top, and treats what remains as parameter entries.
std::optional<Layer> parseLayer(const std::string& text)
{
    std::istringstream line(text);
    Layer layer;
    int bottoms = 0;
    int tops = 0;
    // The counts are tested before `readLinks` runs, so a huge or negative one never drives its
    // loop.
    if (!(line >> layer.type >> layer.name >> bottoms >> tops) || layer.type.size() > kLongestName
        || layer.name.size() > kLongestName || bottoms < 0 || tops < 0 || bottoms > kMaxLinks
        || tops > kMaxLinks || !readLinks(line, bottoms, layer.bottoms)
        || !readLinks(line, tops, layer.tops)) {
        return std::nullopt;
    }
    for (std::string entry; line >> entry;) {
        if (!parseParamEntry(entry, layer))
            return std::nullopt;
    }
    return layer;
}

/// Every blob is made by one layer before any layer takes it, and there are no more of them
/// than the header announces, which is what a reader allocates for.
bool linksHold(const Graph& graph, int blobCount, std::string* error)
{
    // These views point into the strings of `graph`, which must not change while the set is in
    // use.
    std::set<std::string_view> made;
    for (const Layer& layer : graph.layers) {
        // Bottoms are looked up before the layer's own tops are added, so a layer that takes its
        // own output is refused.
        for (const std::string& bottom : layer.bottoms) {
            if (!made.contains(bottom))
                return fail(error, "param layer " + layer.name.substr(0, 80)
                                       + " takes a blob that no layer before it makes");
        }
        for (const std::string& top : layer.tops) {
            if (!made.insert(top).second)
                return fail(error, "param blob made twice: " + top.substr(0, 80));
        }
    }
    if (static_cast<int>(made.size()) > blobCount)
        return fail(error, "param has more blobs than it announces");
    return true;
}

}

// The fallback also covers a list whose length is not 1, while a list of one counts as a number.
// Fractions are cut off, so 2.7 gives 2.
int Layer::integer(int key, int fallback) const
{
    const auto found = params.find(key);
    return found == params.end() || found->second.values.size() != 1
               ? fallback
               : static_cast<int>(found->second.values.front());
}

float Layer::number(int key, float fallback) const
{
    const auto found = params.find(key);
    return found == params.end() || found->second.values.size() != 1 ? fallback
                                                                     : found->second.values[0];
}

// A missing key and an empty list both give an empty result; a plain number gives a list of one.
std::vector<int> Layer::integers(int key) const
{
    std::vector<int> values;
    if (const auto found = params.find(key); found != params.end()) {
        for (float value : found->second.values)
            values.push_back(static_cast<int>(value));
    }
    return values;
}

std::optional<Graph> parseParam(std::string_view text, std::string* error)
{
    std::istringstream lines{std::string(text)};
    std::string line;
    int magic = 0;
    if (!std::getline(lines, line) || std::sscanf(line.c_str(), "%d", &magic) != 1
        || magic != kMagic) {
        fail(error, "param magic mismatch");
        return std::nullopt;
    }
    int layerCount = 0;
    int blobCount = 0;
    if (!std::getline(lines, line)
        || std::sscanf(line.c_str(), "%d %d", &layerCount, &blobCount) != 2 || layerCount <= 0
        || layerCount > kMaxLayers || blobCount <= 0 || blobCount > kMaxBlobs) {
        fail(error, "param layer and blob counts unreadable");
        return std::nullopt;
    }
    Graph graph;
    // Blank lines do not count as layers, and reading stops at the announced number, so text after
    // the last layer is ignored.
    while (static_cast<int>(graph.layers.size()) < layerCount && std::getline(lines, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        auto layer = parseLayer(line);
        if (!layer) {
            fail(error, "param layer line unreadable: " + line.substr(0, 80));
            return std::nullopt;
        }
        graph.layers.push_back(std::move(*layer));
    }
    if (static_cast<int>(graph.layers.size()) != layerCount) {
        fail(error, "param has fewer layers than it announces");
        return std::nullopt;
    }
    if (!linksHold(graph, blobCount, error))
        return std::nullopt;
    return graph;
}

bool WeightReader::plain(std::size_t count, std::vector<float>* values, std::string* error)
{
    // Dividing the size first keeps `count * sizeof(float)` from wrapping round for a huge count.
    if (count > m_weights.size() / sizeof(float)
        || !holds(m_weights, m_offset, count * sizeof(float))) {
        return fail(error, "weights end before the layers that need them");
    }
    values->resize(count);
    // Copying bytes works at whatever address the offset falls on. The offset moves on only after
    // a successful read.
    std::memcpy(values->data(), m_weights.data() + m_offset, count * sizeof(float));
    m_offset += count * sizeof(float);
    return true;
}

// Ten values move the offset by 44 bytes, 4 for the tag and 40 for the floats. Once the tag is
// accepted the offset stays behind it, even if the values then turn out to be too short.
bool WeightReader::tagged(std::size_t count, std::vector<float>* values, std::string* error)
{
    if (!holds(m_weights, m_offset, sizeof(std::uint32_t)))
        return fail(error, "weights end before the layers that need them");
    const std::uint32_t tag = littleEndian(m_weights, m_offset, sizeof(std::uint32_t));
    if (tag != kFloat32Tag)
        return fail(error, "weights stored in a form other than float32 are not supported");
    m_offset += sizeof(std::uint32_t);
    return plain(count, values, error);
}

}
