#include "sightkit/engines/net/NeuralNet.h"

namespace grsdk {

bool decideGpu(bool gpuAllowed)
{
    return gpuAllowed && vulkanComputeAvailable();
}

}
