#include "audio/capture/EnergyVad.h"

#include "core/log/Log.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kThreshold = 0.01f;
constexpr int kBlockSamples = 160;
constexpr int kStartBlocks = 15;
constexpr int kStopBlocks = 30;
constexpr int kCallsPerReport = 100;
constexpr const char* kTag = "AudioCapture";
}

void EnergyVad::reset()
{
    active = false;
    onBlocks = 0;
    offBlocks = 0;
    calls = 0;
    maxRms = 0.0f;
}

int EnergyVad::process(const std::int16_t* samples, int count)
{
    if (count < 1 || !samples)
        return NoChange;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double scaled = samples[i] / 32768.0;
        sum += scaled * scaled;
    }
    const float rms = static_cast<float>(std::sqrt(sum / count));
    ++calls;
    maxRms = std::max(maxRms, rms);
    const int blocks = std::max(1, count / kBlockSamples);
    if (rms >= kThreshold) {
        offBlocks = 0;
        onBlocks += blocks;
    } else {
        onBlocks = 0;
        offBlocks += blocks;
    }
    int result = NoChange;
    if (active && offBlocks >= kStopBlocks) {
        active = false;
        writeLog(LogInfo, kTag, "VAD(%s)(Energy): 检测到语音停止, rms=%.4f", label, rms);
        result = Stopped;
    } else if (!active && onBlocks >= kStartBlocks) {
        active = true;
        writeLog(LogInfo, kTag, "VAD(%s)(Energy): 检测到语音开始, rms=%.4f", label, rms);
        result = Started;
    }
    if (calls >= kCallsPerReport) {
        writeLog(LogInfo, kTag,
                 "VAD诊断[%s][每秒]: max_rms=%.5f, threshold=%.4f, on_count=%d, off_count=%d, "
                 "active=%d",
                 label, maxRms, kThreshold, onBlocks, offBlocks, active);
        calls = 0;
        maxRms = 0.0f;
    }
    return result;
}
