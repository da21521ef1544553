#pragma once

#include <QString>

#include <atomic>

namespace lumiaro {

/// Halves a model's 8192 × 8192 textures on disk, once: a marker file beside the model's settings
/// remembers each texture examined by size and time, so that later runs decode nothing.
/// Returns the number of textures converted in this run.
int downscaleModelTextures(const QString& model3Path, int targetEdge,
                           const std::atomic<bool>* cancel);

}
