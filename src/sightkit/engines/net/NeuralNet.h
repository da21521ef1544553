#pragma once

#include "sightkit/util/Bytes.h"

#include <memory>
#include <string>
#include <vector>

namespace grsdk {

/// A float tensor of one, two or three dimensions, stored outermost first: c × h × w values.
struct Tensor {
    int dims = 3;
    int c = 1;
    int h = 1;
    int w = 0;
    std::vector<float> values;

    std::size_t count() const { return values.size(); }
};

/// One network in the format of a ".ncnn.param" text and a ".ncnn.bin" weight file. Every engine
/// runs its models through this seam, whatever executes them.
///
/// `run` may be called from several threads at once once a load has succeeded; loads never overlap
/// runs.
class NeuralNet {
public:
    virtual ~NeuralNet() = default;

    /// Forgets the loaded network.
    virtual void clear() = 0;

    /// `useGpu` is a wish, granted only where the executor can.
    virtual bool loadFiles(const std::string& paramPath, const std::string& weightsPath,
                           bool useGpu) = 0;
    /// The weights stay the caller's, and must outlive the network and start on a 4-byte address.
    virtual bool loadMemory(const char* paramText, const std::uint8_t* weights,
                            std::size_t weightsSize, bool useGpu) = 0;

    bool isLoaded() const { return m_loaded; }

    /// Feeds `input` to the blob `inputName` and reads the blob `outputName`.
    virtual bool run(const Tensor& input, const char* inputName, const char* outputName,
                     Tensor* output) const = 0;

    /// Why the last load failed, for the log.
    const std::string& loadError() const { return m_loadError; }

protected:
    bool m_loaded = false;
    std::string m_loadError;
};

/// The executor that this build runs its networks on: ncnn where the build has it
/// (`GRSDK_NETS_ON_NCNN`), else OpenCV's DNN module.
std::unique_ptr<NeuralNet> makeNeuralNet();

/// OpenCV's DNN module, which every build carries.
std::unique_ptr<NeuralNet> makeOpenCvNet();

/// Whether networks may compute on a discrete GPU; probed once per process.
bool vulkanComputeAvailable();

/// The GPU decision of one load: asked for, and offered by the machine.
bool decideGpu(bool gpuAllowed);

}
