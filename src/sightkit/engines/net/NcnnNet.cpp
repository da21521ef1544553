// Runs networks on ncnn itself, which knows every layer of its format and may compute on a GPU
// through Vulkan. Built only where ncnn is installed; elsewhere the OpenCV executor stands in.
#include "sightkit/engines/net/NcnnLayers.h"
#include "sightkit/engines/net/NeuralNet.h"
#include "sightkit/log/Log.h"
#include "sightkit/util/Files.h"

// The package exports its own header folder, so its headers are named without it.
#include <datareader.h>
#include <net.h>
#if NCNN_VULKAN
#include <gpu.h>
#endif

#include <algorithm>
#include <cstring>

namespace grsdk {
namespace {

constexpr int kThreads = 2;
constexpr int kFloatBits = 32;
constexpr int kHalfBits = 16;
constexpr int kDiscreteGpu = 0;

int elementBits(const ncnn::Mat& blob)
{
    return blob.elempack ? static_cast<int>(blob.elemsize * 8 / blob.elempack) : 0;
}

/// Packing 1 and 32-bit floats, whatever the layers left behind.
ncnn::Mat unpackNcnnOutput(const ncnn::Mat& blob)
{
    ncnn::Mat unpacked;
    ncnn::convert_packing(blob, unpacked, 1, ncnn::Option());
    if (elementBits(unpacked) != kHalfBits)
        return unpacked;
    ncnn::Mat widened;
    ncnn::cast_float16_to_float32(unpacked, widened, ncnn::Option());
    return widened;
}

ncnn::Mat toBlob(const Tensor& tensor)
{
    ncnn::Mat blob = tensor.dims == 1   ? ncnn::Mat(tensor.w)
                     : tensor.dims == 2 ? ncnn::Mat(tensor.w, tensor.h)
                                        : ncnn::Mat(tensor.w, tensor.h, tensor.c);
    const std::size_t plane = static_cast<std::size_t>(tensor.w) * tensor.h;
    for (int q = 0; q < blob.c; ++q)
        std::memcpy(blob.channel(q).data, tensor.values.data() + q * plane, plane * sizeof(float));
    return blob;
}

bool fromBlob(const ncnn::Mat& raw, Tensor* tensor)
{
    const ncnn::Mat blob = unpackNcnnOutput(raw);
    if (blob.empty() || elementBits(blob) != kFloatBits)
        return false;
    tensor->dims = blob.dims;
    tensor->c = blob.c;
    tensor->h = blob.h * blob.d;
    tensor->w = blob.w;
    const std::size_t plane = static_cast<std::size_t>(tensor->w) * tensor->h;
    tensor->values.resize(plane * blob.c);
    for (int q = 0; q < blob.c; ++q) {
        const auto* source = static_cast<const float*>(blob.channel(q).data);
        std::memcpy(tensor->values.data() + q * plane, source, plane * sizeof(float));
    }
    return true;
}

/// Hands ncnn the weights in place, and never a byte past their end: how much it asks for
/// follows from the layers, which damage may have changed.
class WeightsInPlace : public ncnn::DataReader {
public:
    explicit WeightsInPlace(ByteView weights)
        : m_weights(weights)
    {
    }

    std::size_t read(void* buffer, std::size_t size) const override
    {
        const std::size_t count = std::min(size, m_weights.size() - m_offset);
        std::memcpy(buffer, m_weights.data() + m_offset, count);
        m_offset += count;
        return count;
    }

    std::size_t reference(std::size_t size, const void** buffer) const override
    {
        if (size > m_weights.size() - m_offset)
            return 0;
        *buffer = m_weights.data() + m_offset;
        m_offset += size;
        return size;
    }

private:
    ByteView m_weights;
    mutable std::size_t m_offset = 0;
};

class NcnnNet : public NeuralNet {
public:
    void clear() override
    {
        m_net.clear();
        m_fileWeights.clear();
        m_loaded = false;
    }

    bool loadFiles(const std::string& paramPath, const std::string& weightsPath,
                   bool useGpu) override
    {
        prepare(useGpu);
        SecureBytes param;
        if (!ReadEntireFile(paramPath, &param, &m_loadError)
            || !ReadEntireFile(weightsPath, &m_fileWeights, &m_loadError)
            || !load(std::string(asText(param)), m_fileWeights)) {
            clear();
            return false;
        }
        return true;
    }

    bool loadMemory(const char* paramText, const std::uint8_t* weights, std::size_t weightsSize,
                    bool useGpu) override
    {
        prepare(useGpu);
        if (!paramText || !weights || weightsSize == 0
            || reinterpret_cast<std::uintptr_t>(weights) % alignof(float) != 0) {
            m_loadError = "network memory missing or not aligned";
            return false;
        }
        // ncnn reads the weights in place, so they must outlive the network.
        return load(paramText, {weights, weightsSize});
    }

    bool run(const Tensor& input, const char* inputName, const char* outputName,
             Tensor* output) const override
    {
        if (!m_loaded
            || input.values.size() != static_cast<std::size_t>(input.c) * input.h * input.w)
            return false;
        // An extractor of its own for each call, so that calls may overlap.
        ncnn::Extractor extractor = m_net.create_extractor();
        ncnn::Mat result;
        if (extractor.input(inputName, toBlob(input)) != 0
            || extractor.extract(outputName, result) != 0) {
            return false;
        }
        return fromBlob(result, output);
    }

private:
    /// ncnn trusts the text and the numbers in it: what it would misread, read out of bounds or
    /// divide by is refused here first.
    bool load(const std::string& paramText, ByteView weights)
    {
        if (!ncnnfile::readNetwork(paramText, weights, &m_loadError))
            return false;
        if (m_net.load_param_mem(paramText.c_str()) != 0) {
            m_loadError = "cannot read network structure";
            return false;
        }
        if (m_net.load_model(WeightsInPlace(weights)) != 0) {
            m_loadError = "cannot read network weights";
            clear();
            return false;
        }
        m_loaded = true;
        return true;
    }

    void prepare(bool useGpu)
    {
        clear();
        m_loadError.clear();
        m_net.opt.lightmode = true;
        m_net.opt.num_threads = kThreads;
        m_net.opt.use_vulkan_compute = decideGpu(useGpu);
    }

    ncnn::Net m_net;
    /// The weights of a network loaded from files, which ncnn reads in place.
    SecureBytes m_fileWeights;
};

#if NCNN_VULKAN
const char* vendorName(unsigned int vendor)
{
    switch (vendor) {
    case 0x1002:
        return "AMD";
    case 0x1010:
        return "Imagination PowerVR";
    case 0x10DE:
        return "NVIDIA";
    case 0x13B5:
        return "ARM Mali";
    case 0x5143:
        return "Qualcomm Adreno";
    case 0x8086:
        return "Intel";
    default:
        return "Unknown";
    }
}

const char* typeName(int type)
{
    static const char* const names[] = {"discrete", "integrated", "virtual", "cpu"};
    return type >= 0 && type < 4 ? names[type] : "other";
}

/// Whether a discrete GPU is there. The instance is kept until the process ends.
bool probeVulkanGpu()
{
    GRSDK_LOG(Info, "ncnn", "begin Vulkan GPU probe");
    int count = 0;
    try {
        if (const int status = ncnn::create_gpu_instance(); status != 0) {
            GRSDK_LOG(Warning, "ncnn", "create_gpu_instance failed ret=%d, fallback CPU", status);
            return false;
        }
        count = ncnn::get_gpu_count();
        GRSDK_LOG(Info, "ncnn", "Vulkan probe ok, device_count=%d", count);
    } catch (...) {
        // No structured exceptions here: a C++ exception from the driver layer stands for one.
        GRSDK_LOG(Warning, "ncnn", "Vulkan probe exception 0x%08lX, fallback CPU", 0UL);
    }
    bool discrete = false;
    for (int i = 0; i < count; ++i) {
        const ncnn::GpuInfo& info = ncnn::get_gpu_info(i);
        discrete = discrete || info.type() == kDiscreteGpu;
        GRSDK_LOG(Info, "ncnn", "GPU[%d] vendor=0x%04X(%s) deviceID=0x%04X name=%s type=%d(%s)", i,
                  info.vendor_id(), vendorName(info.vendor_id()), info.device_id(),
                  info.device_name(), info.type(), typeName(info.type()));
    }
    return count > 0 && discrete;
}
#else
bool probeVulkanGpu()
{
    GRSDK_LOG(Info, "ncnn", "begin Vulkan GPU probe");
    GRSDK_LOG(Warning, "ncnn", "create_gpu_instance failed ret=%d, fallback CPU", -1);
    return false;
}
#endif

}

std::unique_ptr<NeuralNet> makeNeuralNet()
{
    return std::make_unique<NcnnNet>();
}

bool vulkanComputeAvailable()
{
    static const bool available = [] {
        const bool gpu = probeVulkanGpu();
        GRSDK_LOG(Info, "ncnn", "probe done, use_vulkan_compute=%s",
                  gpu ? "true(GPU)" : "false(CPU)");
        return gpu;
    }();
    return available;
}

}
