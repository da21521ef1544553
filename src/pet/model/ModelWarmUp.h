#pragma once

#include "pet/model/LatestTaskWorker.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace lumiaro::live2d {

/// What warming one cache directory up asks of the model bundle install: the model path its valid
/// ready marker names (empty without one), a verified extraction of a zip into the directory
/// through a staging directory, and the repair of a directory that an older version left
/// without a marker (its model path, or empty).
struct WarmUpInstall {
    struct Extracted {
        int error = -1;
        bool committed = false;
        int entries = 0;
        QString modelPath;
    };
    std::function<QString(const QString& dir)> markerModelPath;
    std::function<Extracted(const QString& zip, const QString& dir, const QString& staging,
                            const std::atomic<bool>& cancel)>
        extract;
    std::function<QString(const QString& dir)> healLegacy;
};

/// The process-wide worker of the warm-up rounds, made on first use and never destroyed.
LatestTaskWorker& warmUpWorker();
/// Set once when the application quits.
extern std::atomic<bool> shuttingDown;
/// Set by the pet whenever it begins a model request; cleared as each round starts.
extern std::atomic<bool> userLoadActive;

/// Installs the steps every later round uses; until then a round finds every directory
/// unhealable.
void setWarmUpInstall(WarmUpInstall install);
/// Posts a round over `dirs` (cache directories of downloaded models); nothing when the list is
/// empty or the application is quitting. A round not yet started is replaced.
void EnqueueWarmUpDirs(const QStringList& dirs);
/// One round on the calling thread, with the worker's cancel flag.
void runWarmUpRound(const QStringList& dirs, const std::atomic<bool>& cancel);
/// The application's quit: no round starts any more, and a running one stops at its next check.
void shutdownWarmUp();

}
