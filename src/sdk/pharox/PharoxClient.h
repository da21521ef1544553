#pragma once

#include <functional>
#include <map>
#include <string>

/// The analytics kit. Events go into a journal of JSON lines (docs/logging.md), each with the
/// common parameters and the values of the common-parameter getters at the time of the report.
/// Qt-free: the installer library uses it too.
namespace Pharox {

enum class RequestPriority : int {
    Normal = 0,
    High = 1,
};

}

/// Filled by the host in this field order.
struct PharoxConfig {
    std::string appKey; ///< Names the application in every line; must not be empty.
    int journalVersion = 1; ///< The line format asked for; 1 is the only one.
    std::string dataFolder; ///< Empty: "lumiaro/pharox" in the local application data.
    bool persistDeviceId = true; ///< Keep the kit's device id in the data folder across runs.
    int maxJournalEvents = 10000; ///< The journal is rotated after this many lines.
    int flushIntervalMs = 1000; ///< Queued lines reach the file at least this often.
    std::string deviceId; ///< The host's own device id; empty: the kit's.
    bool writeInBackground = true; ///< A thread of the kit writes; false: the reporting thread.
};

/// Static only: the kit has one state per process. Every function may be called from any thread
/// and in any order: events before `InitSDK` wait (a bounded number) and are written by it, events
/// after `UninitSDK` are dropped.
class PharoxClient {
public:
    using ParamGetter = std::function<std::string()>;
    using Params = std::map<std::string, std::string>;

    static void InitSDK(const PharoxConfig& config);
    /// Writes what is queued and closes the journal.
    static void UninitSDK();
    /// Uninitialises and forgets everything, the device id, the common parameters and their
    /// getters too, as in a new process. For tests that run the kit several times in one process.
    static void ResetSDK();
    /// True from a successful `InitSDK` until `UninitSDK`.
    static bool IsInitSdkFinish();

    static void set_common_params(const Params& params);
    /// Each getter is called once for every later event, on the reporting thread and without any
    /// lock of the kit held.
    static void set_common_param_getters(const std::map<std::string, ParamGetter>& getters);

    /// Empty before `InitSDK`.
    static const std::string& PharoxDeviceId();

    static void Report(const std::string& eventCode, const Params& params,
                       Pharox::RequestPriority priority, const std::string& extra);

    /// The journal being written; empty before `InitSDK`.
    static std::string JournalPath();
};
