#pragma once

#include "sightkit/backends/IInferenceBackend.h"
#include "sightkit/backends/rpc/RpcChannel.h"
#include "sightkit/backends/rpc/RpcReplies.h"

#include <memory>

namespace grsdk {

/// Runs no model of its own: asks recognisers outside the library, through the host's transport,
/// the adapter's entries or, without either, fixed answers from the environment.
///
/// Its recognition operations answer true even when a call fails: the result is then empty, or
/// a miss, and a detection or text call also names the failure in the error text.
class RpcInferBackend : public IInferenceBackend {
public:
    /// Fails only when neither a detection nor a text target is set; keeps the settings anyway.
    bool Init(const InferBackendConfig& config, std::string* error) override;

    bool Detect(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogText(const std::string& request, std::string* reply, std::string* error) override;
    /// Sends the text crops of one image to the host at once; false leaves them to single calls.
    bool RecogTextBatch(const std::string& batch, std::string* reply, std::string* error) override;
    bool RecogHero(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogSkill(const std::string& request, std::string* reply, std::string* error) override;
    bool RecogHeroBatch(const std::string& batch, std::string* reply, std::string* error) override;
    bool RecogSkillBatch(const std::string& batch, std::string* reply, std::string* error) override;

    const char* Name() const override { return "rpc"; }

    void SetTransportBridge(IPyBridge* bridge) override;
    void SetDetectOcrTransport(DetectOcrTransport* transport) override;
    void SetFrameFd(int frameFd) override { m_channel.frame_fd = frameFd; }
    void SetGameModelDir(const std::string& folder) override { m_channel.game_model_dir = folder; }

    const rpc::RpcChannel& channel() const { return m_channel; }

private:
    bool recognize(const std::string& request, rpc::Retrieval kind, std::string* reply);
    bool recogBatch(const std::string& batch, rpc::Retrieval kind, std::string* reply);
    /// The host cuts every step's box out of the shared frame; each crop is then recognised here.
    bool CropBatchLocal(const Json& steps, rpc::Retrieval kind, std::string* reply);
    std::string RecogCropTask(const Json& steps, const Json& crops, std::size_t index,
                              rpc::Retrieval kind);

    rpc::RpcChannel m_channel;
};

std::unique_ptr<IInferenceBackend> createRpcBackend();

}
