// Runs networks of the ".ncnn.param" and ".ncnn.bin" format on OpenCV's DNN module. It knows the
// layers that the bundled models use, and refuses any other by name.
#include "sightkit/engines/net/NcnnLayers.h"
#include "sightkit/engines/net/NcnnParam.h"
#include "sightkit/engines/net/NeuralNet.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/ErrorOutput.h"
#include "sightkit/util/Files.h"

#include <opencv2/dnn.hpp>

#include <map>
#include <mutex>

namespace grsdk {
namespace {

using ncnnfile::Layer;
using ncnnfile::WeightReader;

// The numbers are those that the param text uses, because `readActivation` casts the value it read
// straight to this type. A new entry must also be admitted by the test there.
enum class Activation { None = 0, ReLU = 1, LeakyReLU = 2, Sigmoid = 4 };

// Where a blob comes from in the OpenCV network. The layer id and output index serve `connect`;
// the name serves `run`, which asks `forward` for a layer by name.
struct Pin {
    int layer = 0;
    int output = 0;
    std::string layerName;
};

/// Offsets a layer's axis past the batch axis that OpenCV puts in front.
int openCvAxis(int ncnnAxis)
{
    return ncnnAxis + 1;
}

// The matrix owns a copy, so the caller may reuse `values` and drop the weight file afterwards.
// The sides of `shape` must multiply to the number of values, or the copy would leave gaps or run
// past the end.
cv::Mat floatMat(std::vector<int> shape, const std::vector<float>& values)
{
    cv::Mat mat(static_cast<int>(shape.size()), shape.data(), CV_32F);
    std::copy(values.begin(), values.end(), mat.ptr<float>());
    return mat;
}

// Fills an OpenCV network from a checked graph. `m_blobs` maps each blob name to the pin that
// produces it and grows as layers are added, while `m_weights` advances through the weight file
// alongside. A failed build leaves the network partly filled, so the caller has to clear it.
class GraphBuilder {
public:
    GraphBuilder(cv::dnn::Net& net, ByteView weights)
        : m_net(net)
        , m_weights(weights)
    {
    }

    bool build(const ncnnfile::Graph& graph, std::string* error)
    {
        std::vector<std::string> inputs;
        for (const Layer& layer : graph.layers) {
            // Inputs are gathered in a pass of their own because `setInputsNames` takes the whole
            // list at once.
            if (layer.type == "Input")
                inputs.insert(inputs.end(), layer.tops.begin(), layer.tops.end());
        }
        if (inputs.empty())
            return fail(error, "network has no Input layer");
        m_net.setInputsNames(inputs);
        // OpenCV keeps its inputs as outputs of layer 0. With the inputs `a` and `b`, `a` becomes
        // output 0 of that layer and `b` output 1.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            m_blobs[inputs[i]] = {0, static_cast<int>(i), "_input"};

        // File order matters twice: a layer's bottoms must already have pins, and the weights are
        // read one layer after another.
        for (const Layer& layer : graph.layers) {
            if (layer.type != "Input" && !add(layer, error))
                return false;
        }
        return true;
    }

    const std::map<std::string, Pin>& blobs() const { return m_blobs; }

private:
    bool add(const Layer& layer, std::string* error)
    {
        for (const std::string& bottom : layer.bottoms) {
            if (!m_blobs.contains(bottom))
                return fail(error, "layer " + layer.name + " reads an unknown blob " + bottom);
        }
        // No OpenCV layer is needed to share a blob. The tops simply become further names for the
        // pin of the bottom, and later layers connect to that pin directly.
        if (layer.type == "Split") {
            for (const std::string& top : layer.tops)
                m_blobs[top] = m_blobs.at(layer.bottoms.at(0));
            return !layer.bottoms.empty() || fail(error, "Split without input");
        }
        cv::dnn::LayerParams params;
        Activation activation = Activation::None;
        float slope = 0;
        // For layers with weights this also moves the weight reader on, so it must run exactly
        // once per layer.
        if (!describe(layer, params, activation, slope, error))
            return false;
        params.name = layer.name;
        const int id = m_net.addLayer(layer.name, params.type, params);
        // The position among the bottoms becomes the input index, which keeps the order of the
        // parts for `Concat`.
        for (std::size_t i = 0; i < layer.bottoms.size(); ++i) {
            const Pin& from = m_blobs.at(layer.bottoms[i]);
            m_net.connect(from.layer, from.output, id, static_cast<int>(i));
        }
        // The blob is named after the last OpenCV layer that shapes it. With a built-in activation
        // that is the added activation layer, so readers of the blob get activated values.
        Pin out{id, 0, layer.name};
        if (activation != Activation::None)
            out = addActivation(out, activation, slope);
        if (layer.tops.size() != 1)
            return fail(error, "layer " + layer.name + " must have one output");
        m_blobs[layer.tops.front()] = out;
        return true;
    }

    // The format can fold an activation into a convolution or inner product; here it becomes a
    // separate layer behind it. For a layer `conv1` that is `conv1/act`, and the returned pin
    // replaces the one of `conv1`.
    Pin addActivation(const Pin& input, Activation activation, float slope)
    {
        cv::dnn::LayerParams params;
        params.name = input.layerName + "/act";
        params.type = activation == Activation::Sigmoid ? "Sigmoid" : "ReLU";
        // A leaky ReLU is OpenCV's ReLU with a slope for negative values; without the slope it
        // would be a plain ReLU.
        if (activation == Activation::LeakyReLU)
            params.set("negative_slope", slope);
        const int id = m_net.addLayer(params.name, params.type, params);
        m_net.connect(input.layer, input.output, id, 0);
        return {id, 0, params.name};
    }

    bool readActivation(const Layer& layer, Activation& activation, float& slope,
                        std::string* error)
    {
        const int type = layer.integer(9, 0);
        const std::vector<int> unused;
        if (type != 0 && type != 1 && type != 2 && type != 4)
            return fail(error, "activation type " + std::to_string(type) + " not supported");
        activation = static_cast<Activation>(type);
        // Key 10 may hold several numbers, of which the first is the slope. Without the key
        // `slope` keeps the 0 that `add` gave it.
        if (const auto found = layer.params.find(10);
            found != layer.params.end() && !found->second.values.empty())
            slope = found->second.values.front();
        return true;
    }

    // Sizes along the height default to those along the width, the right pad to the left and the
    // bottom pad to the top. A layer that writes just "1=3" and "4=1" therefore gets a 3 × 3
    // kernel and a pad of 1 on all four sides.
    bool describeConvolution(const Layer& layer, cv::dnn::LayerParams& params, int group,
                             std::string* error)
    {
        const int outputs = layer.integer(0, 0);
        const int kernelW = layer.integer(1, 0);
        const int kernelH = layer.integer(11, kernelW);
        const int weightCount = layer.integer(6, 0);
        const int padLeft = layer.integer(4, 0);
        const int padTop = layer.integer(14, padLeft);
        const int padRight = layer.integer(15, padLeft);
        const int padBottom = layer.integer(16, padTop);
        // The signs are tested before the remainder, so the division never meets a zero side.
        if (outputs <= 0 || kernelW <= 0 || kernelH <= 0 || weightCount <= 0 || group <= 0
            || padLeft < 0 || padTop < 0 || padRight < 0 || padBottom < 0
            || weightCount % (outputs * kernelW * kernelH) != 0) {
            return fail(error, "convolution " + layer.name + " has unusable parameters");
        }
        // The text does not state the input channels, so they follow from the weight count: 4608
        // weights for 32 outputs and a 3 × 3 kernel give 4608 / 288 = 16. A depthwise layer with
        // 288 weights gives 1 per group.
        const int inputsPerGroup = weightCount / (outputs * kernelW * kernelH);
        params.type = "Convolution";
        params.set("num_output", outputs);
        params.set("group", group);
        params.set("kernel_w", kernelW);
        params.set("kernel_h", kernelH);
        params.set("dilation_w", layer.integer(2, 1));
        params.set("dilation_h", layer.integer(12, layer.integer(2, 1)));
        params.set("stride_w", layer.integer(3, 1));
        params.set("stride_h", layer.integer(13, layer.integer(3, 1)));
        params.set("pad_l", padLeft);
        params.set("pad_t", padTop);
        params.set("pad_r", padRight);
        params.set("pad_b", padBottom);
        // The weights lie with the output outermost and the kernel width innermost, and the shape
        // must name the sides in that order.
        return addWeights(layer, params, {outputs, inputsPerGroup, kernelH, kernelW},
                          layer.integer(5, 0) != 0, error);
    }

    // Reads the tagged weights first and then the untagged bias, as they follow each other in the
    // file. Leaving out a bias that is there would shift the reads of the layers behind it.
    bool addWeights(const Layer& layer, cv::dnn::LayerParams& params, std::vector<int> shape,
                    bool hasBias, std::string* error)
    {
        std::size_t count = 1;
        for (int side : shape)
            count *= static_cast<std::size_t>(side);
        std::vector<float> values;
        if (!m_weights.tagged(count, &values, error))
            return fail(error, (error ? *error : std::string()) + " (" + layer.name + ")");
        params.blobs.push_back(floatMat(shape, values));
        params.set("bias_term", hasBias);
        // One bias value per output, so the first side of `shape` must be the output count.
        // `values` can be reused because `floatMat` has copied the weights.
        if (hasBias) {
            if (!m_weights.plain(static_cast<std::size_t>(shape.front()), &values, error))
                return false;
            params.blobs.push_back(floatMat({1, shape.front()}, values));
        }
        return true;
    }

    bool describePooling(const Layer& layer, cv::dnn::LayerParams& params, std::string* error)
    {
        const int type = layer.integer(0, 0);
        const int kernelW = layer.integer(1, 0);
        const bool global = layer.integer(4, 0) != 0;
        const int padLeft = layer.integer(3, 0);
        // Only global pooling may come without a kernel size. A nonzero key 7 is refused rather
        // than ignored.
        if ((type != 0 && type != 1) || (!global && kernelW <= 0) || padLeft < 0
            || layer.integer(7, 0) != 0) {
            return fail(error, "pooling " + layer.name + " has unusable parameters");
        }
        params.type = "Pooling";
        params.set("pool", type == 0 ? "MAX" : "AVE");
        // Global pooling covers the whole plane, so kernel, stride and pads are not passed on.
        if (global) {
            params.set("global_pooling", true);
            return true;
        }
        params.set("kernel_w", kernelW);
        params.set("kernel_h", layer.integer(11, kernelW));
        params.set("stride_w", layer.integer(2, 1));
        params.set("stride_h", layer.integer(12, layer.integer(2, 1)));
        params.set("pad_l", padLeft);
        params.set("pad_t", layer.integer(13, padLeft));
        params.set("pad_r", layer.integer(14, padLeft));
        params.set("pad_b", layer.integer(15, layer.integer(13, padLeft)));
        // A missing key 5 means rounding up. For a width of 5 with kernel 2, stride 2 and no pads,
        // rounding up gives 3 outputs and rounding down gives 2.
        params.set("ceil_mode", layer.integer(5, 0) == 0);
        params.set("ave_pool_padded_area", layer.integer(6, 0) != 0);
        return true;
    }

    bool describeReshape(const Layer& layer, cv::dnn::LayerParams& params, std::string* error)
    {
        // Marks a side that the text leaves out. It cannot be -1, since that is a real value
        // asking for the side to be worked out from the rest.
        constexpr int kAbsent = -233;
        if (layer.integer(3, 0) != 0)
            return fail(error, "reshape " + layer.name + " with permute is not supported");
        // The leading 1 is the batch axis, which the format does not write.
        std::vector<int> shape{1};
        // The keys run from the outermost side to the innermost, as OpenCV expects. "0=4 1=-1"
        // gives the shape 1, -1, 4.
        for (int key : {2, 11, 1, 0}) {
            if (const int side = layer.integer(key, kAbsent); side != kAbsent)
                shape.push_back(side);
        }
        params.type = "Reshape";
        params.set("dim", cv::dnn::DictValue::arrayInt(shape.data(), shape.size()));
        return true;
    }

    // Type 3, for example, uses the order 0, 2, 3, 1, which turns 3 × 20 × 40 into 20 × 40 × 3
    // behind the batch axis.
    bool describePermute(const Layer& layer, cv::dnn::LayerParams& params, std::string* error)
    {
        // Output sides in the order w, h, c for each order type; OpenCV wants the source axis of
        // each output axis, outermost first, after the batch.
        static const std::vector<int> orders[] = {
            {0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 1, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {0, 3, 2, 1},
        };
        const int type = layer.integer(0, 0);
        // Guards the index into `orders`; a new row there extends the range by itself.
        if (type < 0 || type >= static_cast<int>(std::size(orders)))
            return fail(error, "permute " + layer.name + " has an unknown order");
        params.type = "Permute";
        const std::vector<int>& order = orders[type];
        params.set("order", cv::dnn::DictValue::arrayInt(order.data(), order.size()));
        return true;
    }

    // Translates one layer into `params`, including the OpenCV type that `add` passes to
    // `addLayer`. `activation` and `slope` keep the caller's values for layers that have none
    // built in.
    bool describe(const Layer& layer, cv::dnn::LayerParams& params, Activation& activation,
                  float& slope, std::string* error)
    {
        if (layer.type == "Convolution" || layer.type == "ConvolutionDepthWise") {
            // A plain convolution is one group whatever key 7 says; the depthwise type falls back
            // to 1 when the key is missing.
            const int group = layer.type == "Convolution" ? 1 : layer.integer(7, 1);
            // An unsupported activation stops the chain before weights are read.
            return readActivation(layer, activation, slope, error)
                   && describeConvolution(layer, params, group, error);
        }
        if (layer.type == "InnerProduct") {
            const int outputs = layer.integer(0, 0);
            const int weightCount = layer.integer(2, 0);
            // The number of inputs is the quotient, so it must come out whole: 2560 weights for 10
            // outputs mean 256 inputs and a 10 × 256 matrix.
            if (outputs <= 0 || weightCount <= 0 || weightCount % outputs != 0)
                return fail(error, "inner product " + layer.name + " has unusable parameters");
            params.type = "InnerProduct";
            params.set("num_output", outputs);
            // Everything behind the batch axis is flattened into one vector per batch entry.
            params.set("axis", 1);
            return readActivation(layer, activation, slope, error)
                   && addWeights(layer, params, {outputs, weightCount / outputs},
                                 layer.integer(1, 0) != 0, error);
        }
        if (layer.type == "Pooling")
            return describePooling(layer, params, error);
        if (layer.type == "ReLU") {
            params.type = "ReLU";
            params.set("negative_slope", layer.number(0, 0));
            return true;
        }
        if (layer.type == "Sigmoid") {
            params.type = "Sigmoid";
            return true;
        }
        if (layer.type == "Softmax") {
            params.type = "Softmax";
            params.set("axis", openCvAxis(layer.integer(0, 0)));
            return true;
        }
        if (layer.type == "Concat") {
            params.type = "Concat";
            params.set("axis", openCvAxis(layer.integer(0, 0)));
            return true;
        }
        if (layer.type == "Reshape")
            return describeReshape(layer, params, error);
        if (layer.type == "Permute")
            return describePermute(layer, params, error);
        // `checkLayers` lets unknown types through, so this is where they are refused.
        return fail(error, "layer type " + layer.type + " is not supported by this executor");
    }

    cv::dnn::Net& m_net;
    WeightReader m_weights;
    std::map<std::string, Pin> m_blobs;
};

/// A view of the tensor's values, not a copy: the network copies its input as it takes it.
cv::Mat toBlob(const Tensor& tensor)
{
    // Starts with a batch of one. A two-dimensional tensor with h = 10 and w = 4 becomes 1 × 10 ×
    // 4.
    std::vector<int> shape{1};
    if (tensor.dims >= 3)
        shape.push_back(tensor.c);
    if (tensor.dims >= 2)
        shape.push_back(tensor.h);
    shape.push_back(tensor.w);
    // `cv::Mat` takes a non-const pointer even for data that is just read.
    return {static_cast<int>(shape.size()), shape.data(), CV_32F,
            const_cast<float*>(tensor.values.data())};
}

// The reverse of `toBlob`: drops the batch axis and fills unused outer sides with 1, so 1 × 8 × 20
// becomes two dimensions with c = 1, h = 8 and w = 20. A blob of another type, rank or batch size
// is refused and leaves `tensor` untouched.
bool fromBlob(const cv::Mat& blob, Tensor* tensor)
{
    if (blob.type() != CV_32F || blob.dims < 2 || blob.dims > 4 || blob.size[0] != 1)
        return false;
    const int dims = blob.dims - 1;
    tensor->dims = dims;
    tensor->w = blob.size[blob.dims - 1];
    tensor->h = dims >= 2 ? blob.size[blob.dims - 2] : 1;
    tensor->c = dims >= 3 ? blob.size[1] : 1;
    // The values are copied as one run, which needs a matrix without gaps between its rows.
    const cv::Mat packed = blob.isContinuous() ? blob : blob.clone();
    tensor->values.assign(packed.ptr<float>(), packed.ptr<float>() + packed.total());
    return true;
}

// Holds the OpenCV network together with the pins that lead from blob names to its layers. Both
// are replaced on a load and read by `run`, which takes turns on a lock because a forward pass
// changes the network.
class OpenCvNet : public NeuralNet {
public:
    // `m_loadError` is left alone, so a failed load can clear the network and still report its
    // reason.
    void clear() override
    {
        m_net = cv::dnn::Net();
        m_blobs.clear();
        m_loaded = false;
    }

    // Both buffers may go at the end of this call, because the builder copies the weights into
    // matrices of its own.
    bool loadFiles(const std::string& paramPath, const std::string& weightsPath,
                   bool useGpu) override
    {
        clear();
        SecureBytes param;
        SecureBytes weights;
        if (!ReadEntireFile(paramPath, &param, &m_loadError)
            || !ReadEntireFile(weightsPath, &weights, &m_loadError)) {
            return false;
        }
        return load(asText(param), weights, useGpu);
    }

    bool loadMemory(const char* paramText, const std::uint8_t* weights, std::size_t weightsSize,
                    bool useGpu) override
    {
        clear();
        if (!paramText || !weights || weightsSize == 0
            || reinterpret_cast<std::uintptr_t>(weights) % alignof(float) != 0) {
            m_loadError = "network memory missing or not aligned";
            return false;
        }
        return load(paramText, {weights, weightsSize}, useGpu);
    }

    bool run(const Tensor& input, const char* inputName, const char* outputName,
             Tensor* output) const override
    {
        // Callers name blobs, while `forward` wants a layer. The pin supplies the layer behind the
        // blob, including an added activation.
        const auto found = m_blobs.find(outputName);
        // `toBlob` wraps the values without passing their number, so a shape larger than the data
        // would be read past its end. A shape of 3 × 20 × 40 needs exactly 2400 values.
        if (!m_loaded || found == m_blobs.end()
            || input.values.size() != static_cast<std::size_t>(input.c) * input.h * input.w) {
            return false;
        }
        // The lock also covers `fromBlob`, since the result of `forward` can share memory that the
        // next pass overwrites.
        const std::lock_guard lock(m_running);
        try {
            m_net.setInput(toBlob(input), inputName);
            return fromBlob(m_net.forward(found->second.layerName), output);
        } catch (const cv::Exception& exception) {
            GRSDK_LOG(Warning, "ncnn", "network run failed: %s", exception.what());
            return false;
        }
    }

private:
    // Checks the text and weights before OpenCV sees either, then builds the network. The GPU wish
    // is ignored.
    bool load(std::string_view paramText, ByteView weights, bool /*useGpu*/)
    {
        m_loadError.clear();
        const auto graph = ncnnfile::readNetwork(paramText, weights, &m_loadError);
        if (!graph)
            return false;
        try {
            GraphBuilder builder(m_net, weights);
            if (!builder.build(*graph, &m_loadError)) {
                clear();
                return false;
            }
            // Copied because the builder and its map end with this block, while the layers stay in
            // `m_net`.
            m_blobs = builder.blobs();
        } catch (const cv::Exception& exception) {
            // OpenCV reports what it cannot build by throwing, so this path clears the partial
            // network just as a refusal by the builder does.
            m_loadError = exception.what();
            clear();
            return false;
        }
        // Set last, so a load that fails on the way leaves the object unloaded.
        m_loaded = true;
        return true;
    }

    // Mutable because `run` is const to its callers but has to set the input and run the network;
    // `m_running` guards that use.
    mutable cv::dnn::Net m_net;
    mutable std::mutex m_running;
    std::map<std::string, Pin> m_blobs;
};

}

std::unique_ptr<NeuralNet> makeOpenCvNet()
{
    return std::make_unique<OpenCvNet>();
}

#ifndef GRSDK_NETS_ON_NCNN
// Compiled where the ncnn executor is not chosen, so that a build has one definition of this
// function.
std::unique_ptr<NeuralNet> makeNeuralNet()
{
    return makeOpenCvNet();
}

bool vulkanComputeAvailable()
{
    // The static runs its initializer once, even with several threads, so the two log lines appear
    // once per process.
    static const bool available = [] {
        // OpenCV's DNN module computes on the processor here.
        GRSDK_LOG(Info, "ncnn", "begin Vulkan GPU probe");
        GRSDK_LOG(Info, "ncnn", "probe done, use_vulkan_compute=%s", "false(CPU)");
        return false;
    }();
    return available;
}
#endif

}
