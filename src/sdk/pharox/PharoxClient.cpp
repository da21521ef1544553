/*
 * Collects analytics events and appends them to a journal file as one JSON text per line. The
 * static PharoxClient functions forward to a single Kit, whose phase decides what becomes of an
 * event: it waits in memory before the start, is written while the kit runs and is dropped after
 * the end. While running, a report is turned into a line under the mutex, then written at once or
 * queued for the writer thread. The journal has no lock of its own: lines are appended under the
 * mutex or, in background mode, by that thread alone.
 */
#include "sdk/pharox/PharoxClient.h"

#include "platform/Folders.h"
#include "sdk/pharox/EventJournal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// Reports past this number are dropped until the start, so the oldest events are the ones kept.
constexpr std::size_t kMaxEarlyEvents = 1000;
constexpr std::size_t kWakeWriterLines = 256;
constexpr int kKnownJournalVersion = 1;
constexpr char kJournalName[] = "events.jsonl";
constexpr char kDeviceIdName[] = "device_id";
constexpr std::size_t kDeviceIdLength = 36;

using Params = PharoxClient::Params;
using Getters = std::map<std::string, PharoxClient::ParamGetter>;

// An event as captured at the report. It is not a line yet, because the app key and device id are
// known only once the kit runs. `common` shares the set in force at the report, so a later
// setCommon leaves waiting events unchanged.
struct Event {
    std::int64_t timeMs = 0;
    std::string code;
    int priority = 0;
    std::string extra;
    std::shared_ptr<const Params> common;
    Params getterValues;
    Params params;
};

enum class Phase { NotStarted, Running, Ended };

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string newUuid()
{
    std::random_device device;
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char bytes[16];
    for (unsigned char& value : bytes)
        value = static_cast<unsigned char>(byte(device));
    // Sets the version and variant bits of a random (version 4) UUID: 0xFF becomes 0x4F here and
    // 0xBF in byte 8.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

bool plausibleDeviceId(const std::string& id)
{
    if (id.size() != kDeviceIdLength)
        return false;
    for (const char c : id) {
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    }
    return true;
}

std::string persistentDeviceId(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / kDeviceIdName;
    std::string id;
    std::ifstream(file) >> id;
    // A missing file leaves the id empty, which fails the length test and leads to a new one.
    if (plausibleDeviceId(id))
        return id;
    id = newUuid();
    const std::filesystem::path temporary = folder / (std::string(kDeviceIdName) + ".tmp");
    // The stream is a temporary that closes before the rename. If either step fails, the new id
    // still serves this run.
    if (std::ofstream(temporary, std::ios::trunc) << id << '\n') {
        std::error_code error;
        std::filesystem::rename(temporary, file, error);
    }
    return id;
}

nlohmann::ordered_json toObject(const Params& params)
{
    // A fresh json value is null; starting from an object makes an empty map come out as {}.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params)
        object[key] = value;
    return object;
}

class Kit {
public:
    static Kit& instance()
    {
        // Never destroyed: an installer may report from its own exit handlers.
        static Kit* kit = new Kit;
        return *kit;
    }

    void init(const PharoxConfig& config);
    void uninit();
    void reset();
    bool running() const;
    void setCommon(const Params& params);
    void setGetters(const Getters& getters);
    void report(const std::string& code, const Params& params, int priority,
                const std::string& extra);
    std::string journalPath() const;

    std::string deviceId;

private:
    std::string serialise(const Event& event);
    void submit(std::string line, std::unique_lock<std::mutex>& lock);
    void runWriter();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Phase m_phase = Phase::NotStarted;
    PharoxConfig m_config;
    std::unique_ptr<pharox::EventJournal> m_journal;
    std::shared_ptr<const Params> m_common = std::make_shared<Params>();
    std::shared_ptr<const Getters> m_getters = std::make_shared<Getters>();
    std::deque<Event> m_early;
    std::vector<std::string> m_queue;
    std::uint64_t m_sequence = 0;
    bool m_stopping = false;
    std::thread m_writer;
};

void Kit::init(const PharoxConfig& config)
{
    std::unique_lock lock(m_mutex);
    // An ended kit passes this test and can start again. The early returns here and below keep the
    // phase and the waiting events, so a later call can still succeed.
    if (m_phase == Phase::Running || config.appKey.empty()
        || config.journalVersion != kKnownJournalVersion)
        return;
    const std::filesystem::path folder = config.dataFolder.empty()
                                             ? platform::localAppDataFolder() / "lumiaro" / "pharox"
                                             : std::filesystem::path(config.dataFolder);
    std::error_code error;
    // create_directories returns false for a folder that already exists, so only the error code
    // tells of a failure.
    if (folder.empty() || (std::filesystem::create_directories(folder, error), error))
        return;
    auto journal =
        std::make_unique<pharox::EventJournal>(folder / kJournalName, config.maxJournalEvents);
    if (!journal->isOpen())
        return;
    m_config = config;
    m_journal = std::move(journal);
    deviceId = !config.deviceId.empty() ? config.deviceId
               : config.persistDeviceId ? persistentDeviceId(folder)
                                        : newUuid();
    m_phase = Phase::Running;
    m_stopping = false;
    // Config and journal must be in place by now: the writer reads the interval before it takes
    // the lock.
    if (config.writeInBackground)
        m_writer = std::thread([this] { runWriter(); });
    // The lock is still held, so waiting events get their numbers and places ahead of new reports.
    std::deque<Event> early = std::exchange(m_early, {});
    for (const Event& event : early)
        submit(serialise(event), lock);
}

void Kit::uninit()
{
    std::unique_lock lock(m_mutex);
    const bool wasRunning = m_phase == Phase::Running;
    // Set before the lock is released below, so that no report adds lines while the writer
    // finishes.
    m_phase = Phase::Ended;
    m_early.clear();
    if (!wasRunning)
        return;
    if (m_writer.joinable()) {
        m_stopping = true;
        m_wake.notify_one();
        // The writer needs the mutex for its last round; joining with it held would hang.
        lock.unlock();
        m_writer.join();
        lock.lock();
    }
    // Only after the join, as the writer uses the journal without the lock.
    m_journal.reset();
}

void Kit::reset()
{
    // Called before locking: uninit takes the same mutex, which is not recursive.
    uninit();
    std::lock_guard lock(m_mutex);
    m_phase = Phase::NotStarted;
    m_config = {};
    m_common = std::make_shared<Params>();
    m_getters = std::make_shared<Getters>();
    m_queue.clear();
    m_sequence = 0;
    m_stopping = false;
    deviceId.clear();
}

bool Kit::running() const
{
    std::lock_guard lock(m_mutex);
    return m_phase == Phase::Running;
}

void Kit::setCommon(const Params& params)
{
    auto common = std::make_shared<const Params>(params);
    std::lock_guard lock(m_mutex);
    m_common = std::move(common);
}

void Kit::setGetters(const Getters& getters)
{
    auto copy = std::make_shared<const Getters>(getters);
    std::lock_guard lock(m_mutex);
    m_getters = std::move(copy);
}

void Kit::report(const std::string& code, const Params& params, int priority,
                 const std::string& extra)
{
    std::shared_ptr<const Getters> getters;
    Event event{nowMs(), code, priority, extra, nullptr, {}, params};
    {
        std::lock_guard lock(m_mutex);
        if (m_phase == Phase::Ended)
            return;
        getters = m_getters;
        event.common = m_common;
    }
    // Outside the lock: a getter may take the host's own locks.
    for (const auto& [key, getter] : *getters) {
        // A getter that throws or is empty yields "", so its key is still present and the event is
        // not lost.
        try {
            event.getterValues[key] = getter ? getter() : std::string();
        } catch (...) {
            event.getterValues[key] = std::string();
        }
    }
    std::unique_lock lock(m_mutex);
    // The phase is read again, as the kit may have started or ended while the getters ran.
    if (m_phase == Phase::Running)
        submit(serialise(event), lock);
    else if (m_phase == Phase::NotStarted && m_early.size() < kMaxEarlyEvents)
        m_early.push_back(std::move(event));
}

std::string Kit::serialise(const Event& event)
{
    nlohmann::ordered_json line;
    line["v"] = m_config.journalVersion;
    // Counted under the lock, so numbers follow the order of the lines. They run on after uninit
    // and start from 1 again after reset.
    line["seq"] = ++m_sequence;
    line["time_ms"] = event.timeMs;
    line["app_key"] = m_config.appKey;
    line["device_id"] = deviceId;
    line["event_code"] = event.code;
    line["priority"] = event.priority;
    line["extra"] = event.extra;
    Params common = event.common ? *event.common : Params();
    // A getter's value replaces a common parameter of the same key.
    for (const auto& [key, value] : event.getterValues)
        common[key] = value;
    line["common"] = toObject(common);
    line["params"] = toObject(event.params);
    // No indent keeps the text on one line, as the journal needs; `replace` substitutes invalid
    // UTF-8 where dump would otherwise throw.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Kit::submit(std::string line, std::unique_lock<std::mutex>& /*lock*/)
{
    if (!m_config.writeInBackground) {
        m_journal->append(line);
        m_journal->flush();
        return;
    }
    m_queue.push_back(std::move(line));
    if (m_queue.size() >= kWakeWriterLines)
        m_wake.notify_one();
}

void Kit::runWriter()
{
    const auto interval = std::chrono::milliseconds(std::max(1, m_config.flushIntervalMs));
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, interval,
                        [this] { return m_stopping || m_queue.size() >= kWakeWriterLines; });
        // Takes the whole queue at once, so reports wait for a swap and not for the disk.
        std::vector<std::string> lines = std::exchange(m_queue, {});
        const bool last = m_stopping;
        lock.unlock();
        for (const std::string& line : lines)
            m_journal->append(line);
        m_journal->flush();
        lock.lock();
        // `last` was read together with the queue, so a stop that comes during the write leads to
        // one more round instead of losing lines.
        if (last && m_queue.empty())
            return;
    }
}

std::string Kit::journalPath() const
{
    // uninit resets the journal, so the path is empty again after the end.
    std::lock_guard lock(m_mutex);
    return m_journal ? m_journal->path().string() : std::string();
}

}

void PharoxClient::InitSDK(const PharoxConfig& config)
{
    Kit::instance().init(config);
}

void PharoxClient::UninitSDK()
{
    Kit::instance().uninit();
}

void PharoxClient::ResetSDK()
{
    Kit::instance().reset();
}

bool PharoxClient::IsInitSdkFinish()
{
    return Kit::instance().running();
}

void PharoxClient::set_common_params(const Params& params)
{
    Kit::instance().setCommon(params);
}

void PharoxClient::set_common_param_getters(const std::map<std::string, ParamGetter>& getters)
{
    Kit::instance().setGetters(getters);
}

const std::string& PharoxClient::PharoxDeviceId()
{
    return Kit::instance().deviceId;
}

void PharoxClient::Report(const std::string& eventCode, const Params& params,
                          Pharox::RequestPriority priority, const std::string& extra)
{
    Kit::instance().report(eventCode, params, static_cast<int>(priority), extra);
}

std::string PharoxClient::JournalPath()
{
    return Kit::instance().journalPath();
}
