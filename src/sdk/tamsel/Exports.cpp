#include "sdk/tamsel/DeviceIdFile.h"
#include "sdk/tamsel/TamselApi.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kVersion[] = "1.4.0";

/// The kit's one state. The id is made once, on a thread of the kit, and every callback that was
/// registered until then hears of it.
struct Kit {
    std::mutex mutex;
    bool initialised = false;
    Tamsel::LogSink sink = nullptr;
    std::optional<Tamsel::TamselIdRecord> record;
    std::vector<Tamsel::IdCallback> waiting;
    bool making = false;
};

Kit& kit()
{
    static Kit* shared = new Kit; // Outlives the threads that may still report at exit.
    return *shared;
}

void log(Tamsel::LogSink sink, const std::string& line)
{
    if (sink)
        sink(line.c_str());
}

void makeInBackground()
{
    std::thread([] {
        const std::filesystem::path file = Tamsel::deviceIdFile();
        std::optional<Tamsel::TamselIdRecord> made = Tamsel::readDeviceId(file);
        if (!made)
            made = Tamsel::makeDeviceId(file);
        std::vector<Tamsel::IdCallback> callbacks;
        Tamsel::LogSink sink = nullptr;
        {
            std::lock_guard lock(kit().mutex);
            sink = kit().sink;
            kit().making = false;
            if (made) {
                kit().record = made;
                callbacks.swap(kit().waiting);
            }
        }
        if (!made) {
            log(sink, "device id cannot be kept in " + file.string() + "; none is given");
            return;
        }
        for (const Tamsel::IdCallback callback : callbacks)
            callback(&*made);
    }).detach();
}

/// The caller holds the kit's mutex.
void startMaking()
{
    if (kit().making)
        return;
    kit().making = true;
    makeInBackground();
}

}

extern "C" {

[[gnu::visibility("default")]] int a3(const char* appKey, Tamsel::LogSink sink,
                                      const char* channelId, const char* /*paramsJson*/,
                                      const char* version, bool /*flag*/, const char* /*reserved1*/,
                                      const char* /*reserved2*/)
{
    if (!appKey)
        return Tamsel::BadArgument;
    std::lock_guard lock(kit().mutex);
    if (kit().initialised)
        return Tamsel::Ok;
    kit().initialised = true;
    kit().sink = sink;
    if (!kit().record)
        kit().record = Tamsel::readDeviceId(Tamsel::deviceIdFile());
    log(sink, std::string("initialised, channel ") + (channelId ? channelId : "") + ", host "
                  + (version ? version : ""));
    return Tamsel::Ok;
}

[[gnu::visibility("default")]] int b(const char* appKey, void* buffer, int size)
{
    if (!appKey || !buffer || size < static_cast<int>(sizeof(Tamsel::TamselIdRecord)))
        return Tamsel::BadArgument;
    std::lock_guard lock(kit().mutex);
    if (!kit().initialised)
        return Tamsel::NotInitialised;
    if (!kit().record) {
        startMaking();
        return Tamsel::NotYetKnown;
    }
    std::memcpy(buffer, &*kit().record, sizeof(Tamsel::TamselIdRecord));
    return Tamsel::Ok;
}

[[gnu::visibility("default")]] int c(const char* appKey, Tamsel::IdCallback callback)
{
    if (!appKey || !callback)
        return Tamsel::BadArgument;
    std::lock_guard lock(kit().mutex);
    if (!kit().initialised)
        return Tamsel::NotInitialised;
    kit().waiting.push_back(callback);
    if (kit().record) {
        // Known already: the callback still hears of it on a thread of the kit.
        const Tamsel::TamselIdRecord record = *kit().record;
        std::vector<Tamsel::IdCallback> callbacks;
        callbacks.swap(kit().waiting);
        std::thread([record, callbacks] {
            for (const Tamsel::IdCallback each : callbacks)
                each(&record);
        }).detach();
        return Tamsel::Ok;
    }
    startMaking();
    return Tamsel::Ok;
}

[[gnu::visibility("default")]] const char* e()
{
    return kVersion;
}
}
