#include "sightkit/backends/tracing/TraceWriter.h"

#include "sightkit/log/Log.h"
#include "sightkit/util/Settings.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace grsdk {
namespace {

constexpr std::size_t kLongString = 512;

Json lengthOnly(std::size_t length)
{
    char text[48];
    std::snprintf(text, sizeof text, "<%zu chars>", length);
    return text;
}

bool isNullLiteral(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text.compare(first, 4, "null") == 0
           && text.find_first_not_of(" \t\r\n", first + 4) == std::string::npos;
}

std::string localTimestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(millis));
    return text;
}

}

void TraceWriter::open()
{
    const std::lock_guard lock(m_mutex);
    if (m_enabled)
        return;
    const std::string path = environmentText("GRSDK_TRACE_JSONL");
    if (path.empty())
        return;
    std::ofstream stream(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!stream.is_open()) {
        GRSDK_LOG(Warning, "trace", "cannot open trace file: %s", path.c_str());
        return;
    }
    m_stream = std::move(stream);
    m_enabled = true;
    GRSDK_LOG(Info, "trace", "model trace enabled -> %s", path.c_str());
}

bool TraceWriter::enabled() const
{
    const std::lock_guard lock(m_mutex);
    return m_enabled;
}

void TraceWriter::write(const std::string& side, const std::string& image, const std::string& stage,
                        const std::string& model, bool ok, double durationMs,
                        const std::string& request, const std::string& reply,
                        const std::string& error)
{
    if (!enabled())
        return;
    const Json record = {
        {"cost_ms", static_cast<long long>(durationMs + 0.5)},
        {"error", error},
        {"image", image},
        {"input", traceJsonValue(request)},
        {"model", model},
        {"ok", ok},
        {"output", traceJsonValue(reply)},
        {"side", side},
        {"stage", stage},
        {"ts", localTimestamp()},
    };
    const std::string line = toJsonText(record) + "\n";
    const std::lock_guard lock(m_mutex);
    if (m_stream) {
        *m_stream << line;
        m_stream->flush();
    }
}

TraceWriter& traceWriter()
{
    static TraceWriter* const writer = [] {
        auto* created = new TraceWriter; // Lives as long as the process, for late back-ends.
        created->open();
        return created;
    }();
    return *writer;
}

std::string traceImageLabel()
{
    return environmentText("GRSDK_TRACE_IMAGE");
}

Json traceJsonValue(const std::string& text)
{
    if (text.empty())
        return nullptr;
    // A text that is not JSON, or nested too deeply to copy safely, is recorded as a text.
    Json parsed = parseJsonOrNull(text);
    if (parsed.is_null() && !isNullLiteral(text))
        return text.size() <= kLongString ? Json(text) : lengthOnly(text.size());
    return shortenLongStrings(parsed);
}

Json shortenLongStrings(const Json& value)
{
    if (value.is_object()) {
        Json copy = Json::object();
        for (const auto& [key, member] : value.items())
            copy[key] = shortenLongStrings(member);
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json& element : value)
            copy.push_back(shortenLongStrings(element));
        return copy;
    }
    if (value.is_string() && value.get_ref<const std::string&>().size() > kLongString)
        return lengthOnly(value.get_ref<const std::string&>().size());
    return value;
}

}
