#pragma once

#include "sightkit/engines/net/NcnnParam.h"
#include "sightkit/util/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace grsdk::ncnnfile {

/// False with `error` set when a layer's numbers are not ones that an executor runs safely, or the
/// weights do not hold what the layers read: kernels, strides and dilations of at least 1, pads of
/// at least 0, at least one output, integers where the format wants integers, no key that the
/// layer's type does not read, and weight counts that match the outputs, the kernel and the
/// channels that reach the layer, wherever the shapes before it tell them. The weights must end
/// where the last layer that reads them stops, when every layer that reads weights is of a type
/// known here. Layers of other types pass unexamined, and the shapes after them are unknown.
bool checkLayers(const Graph& graph, ByteView weights, std::string* error);

/// The network of `text` when it is read safely (`parseParam`) and its layers pass `checkLayers`
/// against `weights`; empty with `error` set otherwise. Every executor reads a network through it
/// before anything else sees the network.
std::optional<Graph> readNetwork(std::string_view text, ByteView weights, std::string* error);

}
