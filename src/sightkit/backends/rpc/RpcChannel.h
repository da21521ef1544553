#pragma once

#include "sightkit/backends/rpc/RpcEnvironment.h"
#include "sightkit/backends/rpc/RpcRequests.h"
#include "sightkit/py/IPyBridge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DetectOcrTransport;

namespace grsdk::rpc {

/// A detection or text call's outcome: "success" or "error", and the reply.
struct CallReply {
    std::string status;
    std::string result;

    bool succeeded() const { return status == "success"; }
};

/// One text crop of a host batch.
struct OcrBatchItem {
    std::string mode;
    std::string boxText;
    std::string gameId;
};

/// One retrieval step of a host batch.
struct RagBatchItem {
    std::string domain;
    std::string ragDomain;
    std::string boxText;
    std::string gameId;
};

/// The remote back-end's settings and its roads to the recognisers: the host's transport, the
/// adapter's entries, or fixed answers from the environment. Operations only read it, so they may
/// run at once on several threads.
struct RpcChannel {
    std::string detect_target;
    std::string ocr_target;
    std::string vecsvc_target;
    std::int32_t timeout_ms = 3000;
    std::string rag_backend = "vecsvc";
    TextMap rag_domain_map;
    TextMap rag_backend_by_domain;
    IPyBridge* transport_bridge = nullptr;
    DetectOcrTransport* detect_ocr_transport = nullptr;
    std::int32_t frame_fd = kNoFrameFd;
    std::string game_model_dir;

    CallReply CallDetect(const Json& request) const;
    CallReply CallOcr(const Json& request) const;
    /// An adapter entry's reply; empty when it failed or reported an error of its own.
    std::string CallTransportEntry(PyEntryId entry, const std::string& request) const;
    bool DetectOcrTransportActive() const;

    /// Always false here: a frame cannot be read back from its descriptor on this platform.
    bool ReadBackFrame(int descriptor, ImageSource& image, const std::string& tag) const;

    std::string ResolveRagBackend(const std::string& domain) const;
    std::string MapRagDomain(const std::string& domain) const;
    bool IsVixBackend(const std::string& domain) const;
    bool IsDirectRagBackend(const std::string& domain) const;

    std::string RagCall(const std::string& ragDomain, const std::string& base64, const Json& box,
                        const std::string& url, const std::string& gameId,
                        const std::string& domain) const;
    std::string VecsvcCall(const std::string& domain, const std::string& base64, const Json& box,
                           const std::string& url, const std::string& gameId) const;

    /// One reply per item, in order; empty when the host took no batch.
    std::optional<std::vector<std::string>> OcrBatchViaHost(const std::vector<OcrBatchItem>& items,
                                                            const std::string& base64,
                                                            const std::string& url,
                                                            int descriptor) const;
    std::optional<std::vector<std::string>> RagBatchCall(const std::vector<RagBatchItem>& items,
                                                         const std::string& base64,
                                                         const std::string& url) const;

private:
    CallReply callHost(PyEntryId entry, const Json& request, const char* fixtureVariable) const;
};

}
