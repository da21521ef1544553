#include "RemoteFixtures.h"

namespace grsdk::fixtures {

ScriptedTransport::ScriptedTransport(Answer answer)
    : m_answer(std::move(answer))
{
}

void ScriptedTransport::Detect(std::string* reply, const std::string& request)
{
    answer("detect", reply, request);
}

void ScriptedTransport::Ocr(std::string* reply, const std::string& request)
{
    answer("ocr", reply, request);
}

void ScriptedTransport::Rag(std::string* reply, const std::string& request)
{
    answer("rag", reply, request);
}

void ScriptedTransport::RagBatch(std::string* reply, const std::string& request)
{
    answer("rag_batch", reply, request);
}

void ScriptedTransport::OcrBatch(std::string* reply, const std::string& request)
{
    answer("ocr_batch", reply, request);
}

void ScriptedTransport::RagCropBatch(std::string* reply, const std::string& request)
{
    answer("rag_crop_batch", reply, request);
}

void ScriptedTransport::answer(const char* operation, std::string* reply,
                               const std::string& request)
{
    const Json parsed = parseJsonOrNull(request);
    {
        const std::lock_guard lock(m_mutex);
        m_requests[operation].push_back(parsed);
    }
    *reply = m_answer(operation, parsed);
}

std::vector<Json> ScriptedTransport::requests(const std::string& operation) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(operation);
    return found == m_requests.end() ? std::vector<Json>() : found->second;
}

std::size_t ScriptedTransport::calls() const
{
    const std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& [operation, requests] : m_requests)
        count += requests.size();
    return count;
}

ScriptedBridge::ScriptedBridge(Answer answer)
    : m_answer(std::move(answer))
{
}

bool ScriptedBridge::LoadVersion(const std::string&, const std::string&, std::string*)
{
    return true;
}

bool ScriptedBridge::LoadMemBundle(const BundleFileMap&, const BundleFileMap&, const std::string&,
                                   std::string*)
{
    return true;
}

bool ScriptedBridge::CallEntry(PyEntryId entry, const std::string& argsJson, int,
                               std::string* result, std::string* error)
{
    const Json request = parseJsonOrNull(argsJson);
    {
        const std::lock_guard lock(m_mutex);
        m_requests[entry].push_back(request);
    }
    const std::optional<std::string> answer = m_answer(entry, request);
    if (!answer) {
        if (error)
            *error = "entry raised";
        return false;
    }
    *result = *answer;
    return true;
}

std::vector<Json> ScriptedBridge::requests(PyEntryId entry) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_requests.find(entry);
    return found == m_requests.end() ? std::vector<Json>() : found->second;
}

}
