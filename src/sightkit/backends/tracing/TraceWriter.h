#pragma once

#include "sightkit/util/JsonText.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace grsdk {

/// The process's model-call trace: one JSON line per call, appended to the file that
/// GRSDK_TRACE_JSONL names. Once open it stays open until the process ends.
class TraceWriter {
public:
    /// Opens the file unless that has been done; without the variable tracing stays off.
    void open();
    bool enabled() const;

    void write(const std::string& side, const std::string& image, const std::string& stage,
               const std::string& model, bool ok, double durationMs, const std::string& request,
               const std::string& reply, const std::string& error);

private:
    mutable std::mutex m_mutex;
    std::optional<std::ofstream> m_stream;
    bool m_enabled = false;
};

/// Created, and opened, on the first call; never destroyed.
TraceWriter& traceWriter();

/// The value of GRSDK_TRACE_IMAGE now; empty when it is not set.
std::string traceImageLabel();

/// A text as it is recorded: null when empty, its JSON with long strings shortened, or the text
/// itself (or its length, when long) when it is not JSON.
Json traceJsonValue(const std::string& text);
Json shortenLongStrings(const Json& value);

}
