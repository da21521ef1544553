#pragma once

#include "sightkit/util/JsonText.h"

#include <string>

/// What the remote back-end reads from an operation's request, and the request object it sends.
namespace grsdk::rpc {

struct ImageSource {
    /// "binary" when there is a base64 text, else "url".
    std::string type;
    std::string url;
    std::string base64;
};

/// From "image_ref" when that is an object, else from the request: "image_url" and
/// "image_base64", the latter unchanged, a data-URL prefix included.
ImageSource ImageSourceOf(const Json& request);

/// The remote targets in "passthrough_data" of the request, else of its "image_ref", as texts.
Json PassthroughTargetsOf(const Json& request);

/// "trace_id", else "request_id", else "local"; then a process-wide serial number and the suffix.
std::string MakeCallTag(const Json& request, const std::string& suffix);

/// A text of "task"."params".
std::string TaskParamString(const Json& request, const std::string& key,
                            const std::string& defaultValue);

/// Compact JSON in which top-level image payloads longer than 64 bytes are replaced by their size.
std::string RedactImagesForLog(const Json& value);

/// Whether two base64 texts of one frame hold the same image, judged by their length and their
/// first and last 128 bytes.
bool SameImageText(const std::string& a, const std::string& b);

/// The request object of a detection or text call. `passthrough` may be null.
Json BuildInferRequest(const std::string& taskId, const ImageSource& image, const std::string& mode,
                       const Json& passthrough, const std::string& gameId);

/// The top-level "roi_box" when the request has one, whatever it is; else an empty array.
Json RoiBoxOf(const Json& request);
/// An array of at least four elements.
bool IsUsableBox(const Json& box);

}
