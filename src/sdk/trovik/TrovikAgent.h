#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

/// The crash agent: a library of its own, loaded at run time, that writes a report when the
/// process crashes and when the program files an error of its own. Reports are described in
/// docs/logging.md.
namespace Trovik {

/// The library, as the build names it (`platform::SharedLibrary::fileName` gives its file).
inline constexpr char kTrovikAgentLibrary[] = "client_extension";
/// Its one export: `TrovikAgent* CreateTrovikAgent()`.
inline constexpr char kCreateTrovikAgent[] = "CreateTrovikAgent";
/// The companion files that the program folder holds for the agent, as the build names them.
inline constexpr char kCrashHandlerProgram[] = "crashpad_handler";
inline constexpr char kExtraHandlerLibrary[] = "trovik_extra_handler";

inline constexpr std::uint32_t kTrovikAgentConfigSize = 136;

/// What `TrovikAgent::init` is given. The layout is fixed, little-endian, for 64-bit programs;
/// the texts are the caller's and need to live only for the call. A null text is an empty one.
struct TrovikAgentConfig {
    std::uint32_t size = kTrovikAgentConfigSize;
    std::uint32_t padding0 = 0;
    const wchar_t* handlerProgram = nullptr;
    const wchar_t* databaseFolder = nullptr; ///< Where the reports go; made when missing.
    const wchar_t* metricsFolder = nullptr; ///< The program passes the database folder again.
    const wchar_t* appId = nullptr;
    const wchar_t* appKey = nullptr; ///< Kept out of every report.
    const wchar_t* appVersion = nullptr;
    const wchar_t* bundleId = nullptr;
    const wchar_t* productName = nullptr;
    const wchar_t* displayName = nullptr;
    const wchar_t* buildNumber = nullptr;
    const wchar_t* reserved88 = nullptr;
    const wchar_t* reserved96 = nullptr;
    const wchar_t* userId = nullptr; ///< Null when there is none yet.
    /// How long the crash callback may take before the process ends without it.
    std::uint32_t callbackTimeoutMs = 5000;
    std::uint8_t switches116[4] = {1, 1, 1, 1}; ///< Passed on unchanged; no meaning here.
    std::uint8_t switches120[3] = {0, 0, 0}; ///< Passed on unchanged; no meaning here.
    std::uint8_t padding123 = 0;
    std::uint32_t reserved124 = 0;
    std::uint32_t reserved128 = 3;
    std::uint32_t padding132 = 0;
};

static_assert(sizeof(void*) == 8, "the agent's record is laid out for 64-bit programs");
static_assert(sizeof(TrovikAgentConfig) == kTrovikAgentConfigSize);
static_assert(offsetof(TrovikAgentConfig, handlerProgram) == 8);
static_assert(offsetof(TrovikAgentConfig, databaseFolder) == 16);
static_assert(offsetof(TrovikAgentConfig, metricsFolder) == 24);
static_assert(offsetof(TrovikAgentConfig, appId) == 32);
static_assert(offsetof(TrovikAgentConfig, appKey) == 40);
static_assert(offsetof(TrovikAgentConfig, appVersion) == 48);
static_assert(offsetof(TrovikAgentConfig, bundleId) == 56);
static_assert(offsetof(TrovikAgentConfig, productName) == 64);
static_assert(offsetof(TrovikAgentConfig, displayName) == 72);
static_assert(offsetof(TrovikAgentConfig, buildNumber) == 80);
static_assert(offsetof(TrovikAgentConfig, reserved88) == 88);
static_assert(offsetof(TrovikAgentConfig, reserved96) == 96);
static_assert(offsetof(TrovikAgentConfig, userId) == 104);
static_assert(offsetof(TrovikAgentConfig, callbackTimeoutMs) == 112);
static_assert(offsetof(TrovikAgentConfig, switches116) == 116);
static_assert(offsetof(TrovikAgentConfig, switches120) == 120);
static_assert(offsetof(TrovikAgentConfig, reserved124) == 124);
static_assert(offsetof(TrovikAgentConfig, reserved128) == 128);
static_assert(offsetof(TrovikAgentConfig, padding132) == 132);

/// The answers of `TrovikAgent::init`.
enum class TrovikAgentStatus : int {
    Ok = 0,
    BadConfig = 1, ///< Null, or not of this layout's size.
    NoAppId = 2, ///< The app id or the app key is empty.
    NoDatabase = 3, ///< The database folder cannot be made.
};

/// Runs on the crashing thread after the report is written; `reportFile` is empty when none
/// could be. The process is broken: what the callback does may hang, and the agent gives it the
/// record's `callbackTimeoutMs` before the process ends anyway.
using TrovikCrashCallback = void (*)(int signal, const char* reportFile, void* context);

/// The agent, used through the positions of these operations, so that their order is part of the
/// library's interface. No call throws. Texts without "wide" are UTF-8.
class TrovikAgent {
public:
    /// Takes the record (see `TrovikAgentStatus`). Again later: the new record holds.
    virtual int init(const TrovikAgentConfig* config) = 0;
    /// Whether a crash report lists the crashing thread's stack (on at first).
    virtual void setBacktraceEnabled(bool enabled) = 0;
    /// Starts catching crashes, from the calling thread's point of view (its stack overflow too).
    /// False before a successful `init` or when the system refused.
    virtual bool installHandlers() = 0;
    /// The newest `count` reports are kept; 0 keeps any number (within `setSizeLimit`).
    virtual void setReportCountLimit(int count) = 0;
    /// The companion library with further handlers (wide path), for systems that have it.
    virtual void setExtraHandler(bool enabled, const wchar_t* library) = 0;
    virtual void setCrashCallback(TrovikCrashCallback callback, void* context) = 0;
    /// The reports together stay under `bytes`, oldest removed first; the newest is always kept.
    virtual void setSizeLimit(bool enabled, std::uint64_t bytes) = 0;
    /// A line "key: value" in every later report; an existing key gets the new value.
    virtual void setAnnotation(const char* key, const char* value) = 0;
    /// Writes an error report of the program's own (`extra` may be empty). Dropped before
    /// `init`.
    virtual void reportCustomError(const char* location, const char* message, const char* errorType,
                                   const char* extra, const char* threadName) = 0;

protected:
    ~TrovikAgent() = default;
};

using CreateTrovikAgentFunction = TrovikAgent*();

/// Loads the agent library from `folder` (else as the system searches for libraries) and asks it
/// for its agent. Null, with `error` saying why, when there is no library, no export or no agent.
/// The library stays loaded for the life of the process.
TrovikAgent* loadTrovikAgent(const std::filesystem::path& folder, std::string* error = nullptr);

/// The agent of the last load that made one, for whoever files an error of the program's own;
/// null while there is none. Any thread.
TrovikAgent* loadedTrovikAgent();

}
