#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace lumiaro {

/// One step of a model request, as the "live2d." event log writes it.
struct Live2DEvent {
    enum Kind : int {
        Request = 0,
        Reuse = 1,
        Cancel = 2,
        Terminal = 3,
        CommitBegin = 4,
        CommitEnd = 5,
        Pause = 6,
        Resume = 7,
        Cleanup = 8,
        WorkerDrain = 9,
        ContextDestroy = 10,
    };
    enum Stage : int {
        StageNone = 0,
        StageDownload = 1,
        StageExtract = 2,
        StageValidate = 3,
        StageCpuPrepare = 4,
        StagePendingGl = 5,
        StageCommit = 6,
        StageReady = 7,
        StageCleanup = 8,
    };
    enum Outcome : int {
        Ok = 0,
        Failed = 1,
        Canceled = 2,
        Stale = 3,
        Deferred = 4,
        CacheHit = 5,
    };

    int kind = Request;
    std::uint64_t requestId = 0;
    int generation = -1;
    int stage = StageNone;
    int outcome = Ok;
    /// Negative: the time of writing.
    std::int64_t monoUs = -1;
    /// Negative: not measured.
    std::int64_t durationUs = -1;
    QString desiredKey;
    QString appliedKey;
};

namespace live2d {

/// The line that `logEvent` hands to the sink, without the time filled in.
QString formatEvent(const Live2DEvent& event, std::uint64_t threadId);
/// Hands the event's line to the sink; dropped without one. The sink runs under the event lock and
/// must not write events itself.
void logEvent(Live2DEvent event);
void setEventSink(std::function<void(const QString& line)> sink);

}

}
