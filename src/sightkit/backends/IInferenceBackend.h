#pragma once

#include "sightkit/backends/InferBackendConfig.h"
#include "sightkit/bundle/BundleFileMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

class DetectOcrTransport;

namespace grsdk {

class IPyBridge;

/// Every model call of the library. Requests and replies are JSON texts; true means that the reply
/// was written. `error` may be null, and is written only on failure.
///
/// `Detect` and the `Recog…` operations are entered from several threads at once. The others run
/// on the host's thread while none of those does.
class IInferenceBackend {
public:
    virtual ~IInferenceBackend() = default;

    virtual bool Init(const InferBackendConfig& config, std::string* error) = 0;

    virtual bool Detect(const std::string& request, std::string* reply, std::string* error) = 0;
    virtual bool RecogText(const std::string& request, std::string* reply, std::string* error) = 0;
    /// A batch is {"crops": [requests]} and its reply {"results": [replies]}, in the same order.
    /// The defaults refuse, upon which the dispatcher makes single calls.
    virtual bool RecogTextBatch(const std::string& batch, std::string* reply, std::string* error);
    virtual bool RecogHero(const std::string& request, std::string* reply, std::string* error) = 0;
    virtual bool RecogSkill(const std::string& request, std::string* reply, std::string* error) = 0;
    virtual bool RecogHeroBatch(const std::string& batch, std::string* reply, std::string* error);
    virtual bool RecogSkillBatch(const std::string& batch, std::string* reply, std::string* error);

    /// Runs a task plan. The default dispatches it to this back-end's own operations.
    virtual bool RunTasks(const std::string& plan, const std::string& context, std::string* reply,
                          std::string* error);

    /// A static text.
    virtual const char* Name() const = 0;

    /// Both are borrowed; null detaches.
    virtual void SetTransportBridge(IPyBridge* /*bridge*/) {}
    virtual void SetDetectOcrTransport(DetectOcrTransport* /*transport*/) {}

    /// Both are called before every request.
    virtual void SetFrameFd(int /*frameFd*/) {}
    virtual void SetGameModelDir(const std::string& /*folder*/) {}

    /// Borrows a packed frame until `UnbindBgraFrame`. The default refuses.
    virtual bool BindBgraFrame(const std::uint8_t* bgra, int width, int height,
                               std::size_t byteSize, std::string* error);
    virtual void UnbindBgraFrame() {}

    virtual void Shutdown() {}

    /// Loads models from bundle files, which are wiped after the call. The default refuses.
    virtual bool LoadModelBlobs(const BundleFileMap& common, const BundleFileMap& game,
                                const InferBackendConfig& config, std::string* error);
};

}
