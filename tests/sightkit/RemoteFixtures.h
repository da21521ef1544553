#pragma once

#include "sightkit/DetectOcrTransport.h"
#include "sightkit/py/IPyBridge.h"
#include "sightkit/util/JsonText.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace grsdk::fixtures {

/// A host's transport that answers through `answer` and records every request, by operation:
/// "detect", "ocr", "rag", "rag_batch", "ocr_batch", "rag_crop_batch".
class ScriptedTransport : public DetectOcrTransport {
public:
    using Answer = std::function<std::string(const std::string& operation, const Json& request)>;

    explicit ScriptedTransport(Answer answer);

    void Detect(std::string* reply, const std::string& request) override;
    void Ocr(std::string* reply, const std::string& request) override;
    void Rag(std::string* reply, const std::string& request) override;
    void RagBatch(std::string* reply, const std::string& request) override;
    void OcrBatch(std::string* reply, const std::string& request) override;
    void RagCropBatch(std::string* reply, const std::string& request) override;

    std::vector<Json> requests(const std::string& operation) const;
    std::size_t calls() const;

private:
    void answer(const char* operation, std::string* reply, const std::string& request);

    Answer m_answer;
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Json>> m_requests;
};

/// The adapter's side of the remote entries. A null answer is a call that fails.
class ScriptedBridge : public IPyBridge {
public:
    using Answer = std::function<std::optional<std::string>(PyEntryId entry, const Json& request)>;

    explicit ScriptedBridge(Answer answer);

    bool Init(const PyBridgeConfig&, std::string*) override { return true; }
    bool LoadVersion(const std::string&, const std::string&, std::string*) override;
    bool UnloadVersion(const std::string&, std::string*) override { return true; }
    bool LoadMemBundle(const BundleFileMap&, const BundleFileMap&, const std::string&,
                       std::string*) override;
    bool CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd, std::string* result,
                   std::string* error) override;
    bool BindBgraFrame(const std::uint8_t*, int, int) override { return false; }
    void Shutdown() override {}

    std::vector<Json> requests(PyEntryId entry) const;

private:
    Answer m_answer;
    mutable std::mutex m_mutex;
    std::map<PyEntryId, std::vector<Json>> m_requests;
};

}
