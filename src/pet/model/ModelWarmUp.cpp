/*
 * Prepares cached model directories before they are needed by finding or unpacking a model in each
 * and downscaling its textures. EnqueueWarmUpDirs hands a round to the shared worker, and
 * runWarmUpRound takes one copy of the installed steps and walks the directories with it. In each
 * directory a usable marker comes before a zip, and a zip before the legacy repair. The steps sit
 * behind a mutex and the two stop flags are atomic, since other threads may set them during a
 * round.
 */
#include "pet/model/ModelWarmUp.h"

#include "core/log/Log.h"
#include "pet/model/BundlePath.h"
#include "pet/model/TextureDownsampler.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace lumiaro::live2d {

std::atomic<bool> shuttingDown{false};
std::atomic<bool> userLoadActive{false};

namespace {

constexpr const char* kTag = "Live2DWarmUp";
constexpr int kTargetEdge = 4096;

std::mutex g_installMutex;
WarmUpInstall g_install;

// Returns a copy, so the lock is not held during a long extraction and setWarmUpInstall need not
// wait for a round.
WarmUpInstall install()
{
    const std::lock_guard lock(g_installMutex);
    return g_install;
}

QString oldestZip(const QString& dir)
{
    QFileInfoList zips = QDir(dir).entryInfoList({QStringLiteral("*.zip")}, QDir::Files);
    std::stable_sort(zips.begin(), zips.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    return zips.isEmpty() ? QString() : zips.front().absoluteFilePath();
}

void downscale(const QString& dir, const QString& modelPath, const std::atomic<bool>& cancel)
{
    downscaleModelTextures(QDir(dir).filePath(modelPath), kTargetEdge, &cancel);
}

void warmUpDirectory(const WarmUpInstall& steps, const QString& dir,
                     const std::atomic<bool>& cancel)
{
    const QByteArray name = dir.toUtf8();
    const QString marked = steps.markerModelPath ? steps.markerModelPath(dir) : QString();
    // A marker path that fails staysInsideFolder counts as no marker, and the directory goes on to
    // its zip.
    if (!marked.isEmpty() && staysInsideFolder(dir, marked)) {
        writeLog(LogInfo, kTag, "marker hit, skip extract, dir='%s'", name.constData());
        downscale(dir, marked, cancel);
        return;
    }
    const QString zip = oldestZip(dir);
    if (!zip.isEmpty()) {
        WarmUpInstall::Extracted result;
        // With no extract step installed, the result keeps its default error of -1 and is logged
        // as failed.
        if (steps.extract)
            result = steps.extract(zip, dir, dir + QStringLiteral(".warmup"), cancel);
        if (result.error == 0 && result.committed) {
            writeLog(LogInfo, kTag, "extract committed entries=%d dir='%s'", result.entries,
                     name.constData());
            downscale(dir, result.modelPath, cancel);
        } else {
            writeLog(LogInfo, kTag, "extract skipped/failed err=%d dir='%s'", result.error,
                     name.constData());
        }
        // A directory with a zip ends here even if the extraction failed; the legacy repair is for
        // directories without one.
        return;
    }
    const QString healed = steps.healLegacy ? steps.healLegacy(dir) : QString();
    if (!healed.isEmpty()) {
        writeLog(LogInfo, kTag, "legacy healed, skip extract, dir='%s'", name.constData());
        downscale(dir, healed, cancel);
    } else {
        writeLog(LogInfo, kTag, "skip: no zip and not healable, dir='%s'", name.constData());
    }
}

}

LatestTaskWorker& warmUpWorker()
{
    static LatestTaskWorker* const worker = new LatestTaskWorker; // never destroyed
    return *worker;
}

void setWarmUpInstall(WarmUpInstall steps)
{
    const std::lock_guard lock(g_installMutex);
    g_install = std::move(steps);
}

void runWarmUpRound(const QStringList& dirs, const std::atomic<bool>& cancel)
{
    if (shuttingDown)
        return;
    // A load that began before the round does not stop it; one that begins from here on does.
    userLoadActive = false;
    const WarmUpInstall steps = install();
    for (const QString& dir : dirs) {
        if (shuttingDown || cancel || userLoadActive) {
            writeLog(LogInfo, kTag, "aborted: user load active or shutting down");
            return;
        }
        warmUpDirectory(steps, dir, cancel);
    }
    writeLog(LogInfo, kTag, "round done");
}

void EnqueueWarmUpDirs(const QStringList& dirs)
{
    if (dirs.isEmpty() || shuttingDown)
        return;
    // The list is captured by value because the task may run after the caller's list is gone.
    warmUpWorker().post([dirs](std::atomic<bool>& cancel) { runWarmUpRound(dirs, cancel); });
}

void shutdownWarmUp()
{
    // This flag stays set, so a round that clears userLoadActive just after this call still stops
    // at its next check.
    shuttingDown = true;
    userLoadActive = true;
    warmUpWorker().cancelAndJoin();
}

}
