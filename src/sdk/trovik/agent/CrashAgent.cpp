#include "sdk/trovik/agent/CrashAgent.h"

#include "platform/Files.h"
#include "platform/ProcessId.h"
#include "sdk/trovik/WideText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace Trovik {
namespace {

constexpr char kCrashPrefix[] = "crash-";
constexpr char kErrorPrefix[] = "error-";
constexpr char kReportSuffix[] = ".txt";

/// One line of a report: no control character may start a line of its own.
std::string lineValue(std::string_view text)
{
    std::string value(text);
    std::replace_if(
        value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
        ' ');
    return value;
}

void appendLine(std::string& out, std::string_view key, std::string_view value)
{
    out.append(lineValue(key)).append(": ").append(lineValue(value)).append("\n");
}

// Fixed width, so that the names of one millisecond sort in their order.
std::string sequenceText(unsigned number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06u", number);
    return text;
}

std::string textOf(const char* text)
{
    return text ? text : "";
}

bool isReportName(const std::string& name)
{
    const bool known = name.starts_with(kCrashPrefix) || name.starts_with(kErrorPrefix);
    return known && name.ends_with(kReportSuffix);
}

struct Report {
    std::filesystem::path path;
    std::filesystem::file_time_type time;
    std::uint64_t size;
};

/// Newest first; of two written in one tick, the later name first.
std::vector<Report> reportsIn(const std::filesystem::path& folder)
{
    std::vector<Report> reports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || !isReportName(entry.path().filename().string()))
            continue;
        const auto time = entry.last_write_time(entryError);
        const auto size = entry.file_size(entryError);
        if (!entryError)
            reports.push_back({entry.path(), time, size});
    }
    std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) {
        return a.time != b.time ? a.time > b.time : a.path.filename() > b.path.filename();
    });
    return reports;
}

// Formats without the heap, for the crash handler.
class FixedText {
public:
    FixedText(char* buffer, std::size_t size)
        : m_buffer(buffer)
        , m_size(size)
    {
        if (m_size > 0)
            m_buffer[0] = '\0';
    }

    FixedText& add(const char* text)
    {
        while (text && *text && m_length + 1 < m_size)
            m_buffer[m_length++] = *text++;
        m_buffer[m_length] = '\0';
        return *this;
    }

    FixedText& add(std::uint64_t number)
    {
        char digits[24];
        std::size_t at = sizeof digits;
        digits[--at] = '\0';
        do {
            digits[--at] = char('0' + number % 10);
            number /= 10;
        } while (number > 0);
        return add(digits + at);
    }

private:
    char* m_buffer;
    std::size_t m_size;
    std::size_t m_length = 0;
};

}

CrashAgent& CrashAgent::instance()
{
    // Never destroyed: the handlers may run while the process's objects are being destroyed.
    static CrashAgent* agent = new CrashAgent;
    return *agent;
}

int CrashAgent::init(const TrovikAgentConfig* config)
{
    if (!config || config->size != kTrovikAgentConfigSize)
        return int(TrovikAgentStatus::BadConfig);
    try {
        std::lock_guard lock(m_mutex);
        return initLocked(*config);
    } catch (...) {
        return int(TrovikAgentStatus::BadConfig);
    }
}

int CrashAgent::initLocked(const TrovikAgentConfig& config)
{
    const std::string appId = utf8FromWide(config.appId);
    if (appId.empty() || utf8FromWide(config.appKey).empty())
        return int(TrovikAgentStatus::NoAppId);
    const std::filesystem::path folder = std::filesystem::path(utf8FromWide(config.databaseFolder));
    if (folder.string().size() + 1 > kFolderBytes)
        return int(TrovikAgentStatus::NoDatabase);
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder))
            return int(TrovikAgentStatus::NoDatabase);
    }
    m_folder = folder;
    m_handlerProgram = utf8FromWide(config.handlerProgram);
    m_appId = appId;
    m_appVersion = utf8FromWide(config.appVersion);
    m_bundleId = utf8FromWide(config.bundleId);
    m_productName = utf8FromWide(config.productName);
    m_displayName = utf8FromWide(config.displayName);
    m_buildNumber = utf8FromWide(config.buildNumber);
    m_userId = utf8FromWide(config.userId);
    m_callbackTimeout = std::chrono::milliseconds(config.callbackTimeoutMs);
    m_ready = true;
    publishLocked();
    pruneLocked();
    if (m_installed)
        platform::installCrashHandler(onCrash, this, m_callbackTimeout);
    return int(TrovikAgentStatus::Ok);
}

void CrashAgent::setBacktraceEnabled(bool enabled)
{
    m_backtrace.store(enabled);
}

bool CrashAgent::installHandlers()
{
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ready)
            return false;
        timeout = m_callbackTimeout;
    }
    const bool installed = platform::installCrashHandler(onCrash, this, timeout);
    std::lock_guard lock(m_mutex);
    m_installed = m_installed || installed;
    return installed;
}

void CrashAgent::setReportCountLimit(int count)
{
    std::lock_guard lock(m_mutex);
    m_countLimit = std::max(count, 0);
    pruneLocked();
}

void CrashAgent::setExtraHandler(bool enabled, const wchar_t* library)
{
    try {
        std::lock_guard lock(m_mutex);
        m_extraHandlerEnabled = enabled;
        m_extraHandler = utf8FromWide(library);
    } catch (...) {
    }
}

void CrashAgent::setCrashCallback(TrovikCrashCallback callback, void* context)
{
    m_callbackContext.store(context);
    m_callback.store(callback);
}

void CrashAgent::setSizeLimit(bool enabled, std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_sizeLimited = enabled;
    m_sizeLimit = bytes;
    pruneLocked();
}

void CrashAgent::setAnnotation(const char* key, const char* value)
{
    if (!key || !*key)
        return;
    try {
        std::lock_guard lock(m_mutex);
        const auto same = std::find_if(m_annotations.begin(), m_annotations.end(),
                                       [&](const auto& pair) { return pair.first == key; });
        if (same != m_annotations.end())
            same->second = textOf(value);
        else
            m_annotations.emplace_back(key, textOf(value));
        if (m_ready)
            publishLocked();
    } catch (...) {
    }
}

void CrashAgent::reportCustomError(const char* location, const char* message, const char* errorType,
                                   const char* extra, const char* threadName)
{
    try {
        std::lock_guard lock(m_mutex);
        if (!m_ready || m_folder.empty())
            return;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::string report;
        appendLine(report, "kind", "error");
        appendLine(report, "type", textOf(errorType));
        appendLine(report, "location", textOf(location));
        appendLine(report, "thread", textOf(threadName));
        appendLine(report, "time",
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
        appendLine(report, "message", textOf(message));
        appendLine(report, "extra", textOf(extra));
        report += headerLocked();
        const std::string name =
            std::string(kErrorPrefix)
            + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count())
            + "-" + std::to_string(platform::currentProcessId()) + "-"
            + sequenceText(++m_errorReports) + kReportSuffix;
        platform::replaceFileContents(m_folder / name, report);
        pruneLocked();
    } catch (...) {
    }
}

std::string CrashAgent::headerLocked() const
{
    std::string header;
    appendLine(header, "product", m_productName);
    appendLine(header, "display_name", m_displayName);
    appendLine(header, "version", m_appVersion);
    appendLine(header, "build", m_buildNumber);
    appendLine(header, "bundle_id", m_bundleId);
    appendLine(header, "app_id", m_appId);
    appendLine(header, "user_id", m_userId);
    for (const auto& [key, value] : m_annotations)
        appendLine(header, key, value);
    return header;
}

void CrashAgent::publishLocked()
{
    CrashPage& page = m_pages[m_nextPage];
    m_nextPage = 1 - m_nextPage;
    const std::string folder = m_folder.string();
    std::memcpy(page.folder, folder.c_str(), folder.size() + 1);
    std::string header = headerLocked();
    if (header.size() > sizeof page.header) {
        header.resize(sizeof page.header);
        header.resize(header.rfind('\n') + 1);
    }
    std::memcpy(page.header, header.data(), header.size());
    page.headerSize = header.size();
    m_published.store(&page);
}

void CrashAgent::pruneLocked()
{
    if (m_folder.empty())
        return;
    std::uint64_t total = 0;
    int kept = 0;
    for (const Report& report : reportsIn(m_folder)) {
        const bool fits = (m_countLimit == 0 || kept < m_countLimit)
                          && (!m_sizeLimited || total + report.size <= m_sizeLimit);
        if (kept == 0 || fits) {
            ++kept;
            total += report.size;
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(report.path, ignored);
    }
}

void CrashAgent::onCrash(const platform::CrashSignal& crash, void* context)
{
    auto* agent = static_cast<CrashAgent*>(context);
    char path[kFolderBytes + 64];
    path[0] = '\0';
    agent->writeCrashReport(crash, path, sizeof path);
    if (TrovikCrashCallback callback = agent->m_callback.load())
        callback(crash.number, path, agent->m_callbackContext.load());
}

void CrashAgent::writeCrashReport(const platform::CrashSignal& crash, char* path,
                                  std::size_t pathSize)
{
    const CrashPage* page = m_published.load();
    if (!page || page->folder[0] == '\0')
        return;
    FixedText(path, pathSize)
        .add(page->folder)
        .add("/")
        .add(kCrashPrefix)
        .add(std::uint64_t(crash.unixSeconds))
        .add("-")
        .add(crash.processId)
        .add(kReportSuffix);
    platform::CrashFile file(path);
    if (!file.isOpen()) {
        path[0] = '\0';
        return;
    }
    file.write("kind: crash\nsignal: ");
    file.write(crash.name);
    file.write("\nsignal_number: ");
    file.writeDecimal(crash.number);
    file.write("\ncode: ");
    file.writeDecimal(crash.code);
    file.write("\naddress: ");
    file.writeHex(crash.address);
    file.write("\nprocess: ");
    file.writeDecimal(std::int64_t(crash.processId));
    file.write("\nthread: ");
    file.writeDecimal(std::int64_t(crash.threadId));
    file.write("\ntime: ");
    file.writeDecimal(crash.unixSeconds);
    file.write("\n");
    file.write(page->header, page->headerSize);
    if (m_backtrace.load()) {
        file.write("backtrace:\n");
        file.writeBacktrace();
    }
}

}
