#pragma once

#include <string>

/// A host's own road to remote recognisers, attached with grsdk_set_detect_ocr_transport.
///
/// Requests and replies are JSON texts. A reply left empty means that the call failed or that the
/// host does not offer it. Calls come from several threads at once.
class DetectOcrTransport {
public:
    virtual ~DetectOcrTransport() = default;

    virtual void Detect(std::string* reply, const std::string& request) = 0;
    virtual void Ocr(std::string* reply, const std::string& request) = 0;
    virtual void Rag(std::string* /*reply*/, const std::string& /*request*/) {}
    virtual void RagBatch(std::string* /*reply*/, const std::string& /*request*/) {}
    virtual void OcrBatch(std::string* /*reply*/, const std::string& /*request*/) {}
    virtual void RagCropBatch(std::string* /*reply*/, const std::string& /*request*/) {}
};
