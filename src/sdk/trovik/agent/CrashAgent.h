#pragma once

#include "platform/CrashSignals.h"
#include "sdk/trovik/TrovikAgent.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Trovik {

/// The one agent of the process: crash handlers are the process's.
class CrashAgent final : public TrovikAgent {
public:
    static CrashAgent& instance();

    int init(const TrovikAgentConfig* config) override;
    void setBacktraceEnabled(bool enabled) override;
    bool installHandlers() override;
    void setReportCountLimit(int count) override;
    void setExtraHandler(bool enabled, const wchar_t* library) override;
    void setCrashCallback(TrovikCrashCallback callback, void* context) override;
    void setSizeLimit(bool enabled, std::uint64_t bytes) override;
    void setAnnotation(const char* key, const char* value) override;
    void reportCustomError(const char* location, const char* message, const char* errorType,
                           const char* extra, const char* threadName) override;

private:
    static constexpr std::size_t kFolderBytes = 4096;
    static constexpr std::size_t kHeaderBytes = 16 * 1024;

    /// What the crash handler needs, laid out so that it can read it without allocating.
    struct CrashPage {
        char folder[kFolderBytes];
        char header[kHeaderBytes];
        std::size_t headerSize;
    };

    CrashAgent() = default;

    int initLocked(const TrovikAgentConfig& config);
    std::string headerLocked() const;
    void publishLocked();
    void pruneLocked();

    static void onCrash(const platform::CrashSignal& crash, void* context);
    void writeCrashReport(const platform::CrashSignal& crash, char* path, std::size_t pathSize);

    std::mutex m_mutex;
    bool m_ready = false;
    bool m_installed = false;
    std::filesystem::path m_folder;
    std::string m_handlerProgram;
    std::string m_appId;
    std::string m_appVersion;
    std::string m_bundleId;
    std::string m_productName;
    std::string m_displayName;
    std::string m_buildNumber;
    std::string m_userId;
    std::chrono::milliseconds m_callbackTimeout{};
    std::vector<std::pair<std::string, std::string>> m_annotations;
    int m_countLimit = 0;
    bool m_sizeLimited = false;
    std::uint64_t m_sizeLimit = 0;
    bool m_extraHandlerEnabled = false;
    std::string m_extraHandler;
    unsigned m_errorReports = 0;

    // Two pages, so that a crash while the settings change still reads a whole one.
    CrashPage m_pages[2]{};
    int m_nextPage = 0;
    std::atomic<const CrashPage*> m_published{nullptr};
    std::atomic<bool> m_backtrace{true};
    std::atomic<TrovikCrashCallback> m_callback{nullptr};
    std::atomic<void*> m_callbackContext{nullptr};
};

}
