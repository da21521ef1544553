#pragma once

#include "sightkit/util/Bytes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The text format of a network's layers, and the reader of the weights that follow them.
namespace grsdk::ncnnfile {

/// One value of a layer's parameter dictionary: a number or a list of numbers.
struct ParamValue {
    std::vector<float> values;
    bool isInteger = true;
    /// Written as a list, under the array form of its key, whatever its length.
    bool isArray = false;
};

struct Layer {
    std::string type;
    std::string name;
    std::vector<std::string> bottoms;
    std::vector<std::string> tops;
    std::map<int, ParamValue> params;

    int integer(int key, int fallback) const;
    float number(int key, float fallback) const;
    std::vector<int> integers(int key) const;
};

struct Graph {
    std::vector<Layer> layers;
};

/// Empty with `error` set when the text is not a network description that every executor reads
/// safely: parameter ids within the table of 32, counts and array lengths that agree with what
/// follows them, names and numbers of bounded length, and every blob made once, before it is
/// taken, within the announced number of blobs.
std::optional<Graph> parseParam(std::string_view text, std::string* error);

/// Reads the weight file in layer order. Every read is checked against the file's length.
class WeightReader {
public:
    explicit WeightReader(ByteView weights)
        : m_weights(weights)
    {
    }

    /// A weight array: a four-byte type tag, then the values. Only plain float32 is read.
    bool tagged(std::size_t count, std::vector<float>* values, std::string* error);
    /// A bias or scale array: plain float32 without a tag.
    bool plain(std::size_t count, std::vector<float>* values, std::string* error);

private:
    ByteView m_weights;
    std::size_t m_offset = 0;
};

}
