#include "HostTransport.h"

#include "sightkit/DetectOcrTransport.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr char kTextLine[] = R"([{"text":"42"}])";

class HostTransport : public DetectOcrTransport {
public:
    explicit HostTransport(bool takesBatches)
        : m_takesBatches(takesBatches)
    {
    }

    void Detect(std::string* reply, const std::string&) override { *reply = "[]"; }

    void Ocr(std::string* reply, const std::string&) override
    {
        ++ocrCalls;
        *reply = kTextLine;
    }

    // Answers each task of the batch by its id, which follows "task_id" in the request.
    void OcrBatch(std::string* reply, const std::string& request) override
    {
        ++batchCalls;
        if (!m_takesBatches)
            return;
        std::string results;
        const std::string key = "\"task_id\":\"";
        for (std::size_t at = request.find(key); at != std::string::npos;
             at = request.find(key, at + 1)) {
            const std::size_t start = at + key.size();
            const std::string id = request.substr(start, request.find('"', start) - start);
            results += (results.empty() ? "" : ",") + ("{\"task_id\":\"" + id + "\",\"result\":")
                       + "\"[{\\\"text\\\":\\\"42\\\"}]\"}";
        }
        *reply = "{\"results\":[" + results + "]}";
    }

    std::atomic<int> ocrCalls{0};
    std::atomic<int> batchCalls{0};

private:
    bool m_takesBatches;
};

}

extern "C" DetectOcrTransport* host_transport_create(int takes_batches)
{
    return new HostTransport(takes_batches != 0);
}

extern "C" void host_transport_destroy(DetectOcrTransport* transport)
{
    delete transport;
}

extern "C" int host_transport_calls(DetectOcrTransport* transport, const char* operation)
{
    auto* host = static_cast<HostTransport*>(transport);
    return std::strcmp(operation, "ocr_batch") == 0 ? host->batchCalls.load()
                                                    : host->ocrCalls.load();
}
