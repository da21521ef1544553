#include "sightkit/api/GrsdkError.h"
#include "sightkit/api/GrsdkRuntime.h"
#include "sightkit/log/Log.h"
#include "sightkit/pipeline/Recognition.h"

#include <cstdlib>
#include <cstring>

using namespace grsdk;

namespace {

constexpr std::uint64_t kBytesPerPixel = 4;

char* dupCString(const std::string& text)
{
    void* copy = std::malloc(text.size() + 1);
    return copy ? static_cast<char*>(std::memcpy(copy, text.c_str(), text.size() + 1)) : nullptr;
}

GrsdkStatus handOut(const GrsdkResult& result, char** out)
{
    if (!out)
        return result.status;
    *out = dupCString(result.json);
    return !*out && result.status == GRSDK_OK ? GRSDK_UNAVAILABLE : result.status;
}

GrsdkStatus reportException(const char* stage, char** out) noexcept
{
    try {
        const GrsdkError error = GrsdkError::current(stage);
        return handOut({error.status(), makeErrorJson(error)}, out);
    } catch (...) {
        return GRSDK_UNAVAILABLE;
    }
}

/// The frame of an export whose only text is an optional error. No exception gets past it.
template <typename Action>
GrsdkStatus command(const char* stage, bool argumentsValid, char** outError, Action action) noexcept
{
    if (outError)
        *outError = nullptr;
    if (!argumentsValid)
        return GRSDK_BAD_ARGUMENT;
    try {
        action();
        return GRSDK_OK;
    } catch (...) {
        return reportException(stage, outError);
    }
}

/// The frame of an export that answers with a text, the result or the error.
template <typename Question>
GrsdkStatus query(const char* stage, GrsdkRuntime* handle, bool argumentsValid, char** out,
                  Question question) noexcept
{
    if (!handle || !out)
        return GRSDK_BAD_ARGUMENT;
    *out = nullptr;
    if (!argumentsValid)
        return GRSDK_BAD_ARGUMENT;
    try {
        return handOut(question(), out);
    } catch (...) {
        return reportException(stage, out);
    }
}

const char* jsonOrEmptyObject(const char* json)
{
    return json ? json : "{}";
}

bool isPackedFrame(const std::uint8_t* bgra, std::size_t byteSize, ImageSize size)
{
    return bgra && size.isKnown()
           && byteSize
                  == kBytesPerPixel * static_cast<unsigned>(size.width)
                         * static_cast<unsigned>(size.height);
}

GrsdkResult logged(const char* function, GrsdkResult result)
{
    GRSDK_LOG(Info, "sdk", "%s result_json=%s", function, result.json.c_str());
    return result;
}

}

const char* grsdk_version()
{
    return "2.1.0";
}

GrsdkStatus grsdk_create(const char* config_json, GrsdkRuntime** out_handle, char** out_error)
{
    return command("create", out_handle != nullptr, out_error, [&] {
        *out_handle = nullptr;
        *out_handle = new GrsdkRuntime(jsonOrEmptyObject(config_json));
    });
}

GrsdkStatus grsdk_destroy(GrsdkRuntime* handle)
{
    return command("destroy", handle != nullptr, nullptr, [&] { delete handle; });
}

void grsdk_free_result(char* text)
{
    std::free(text);
}

GrsdkStatus grsdk_recognize(GrsdkRuntime* handle, const char* request_json, char** out_result)
{
    return query("recognize", handle, true, out_result, [&] {
        const std::string request = jsonOrEmptyObject(request_json);
        return logged("grsdk_recognize",
                      runRecognitionPipeline(*handle, request, {}, requestImageSize(request)));
    });
}

GrsdkStatus grsdk_recognize_bgra(GrsdkRuntime* handle, const char* request_json,
                                 const uint8_t* bgra, size_t byte_size, int width, int height,
                                 char** out_result)
{
    const ImageSize size{width, height};
    return query("recognize", handle, isPackedFrame(bgra, byte_size, size), out_result, [&] {
        const std::string request = jsonOrEmptyObject(request_json);
        return logged("grsdk_recognize_bgra",
                      runRecognitionPipeline(*handle, request, {bgra, byte_size}, size));
    });
}

GrsdkStatus grsdk_recognize_raw(GrsdkRuntime* handle, const char* /*request_json*/,
                                const void* frame, size_t size, char** out_result)
{
    constexpr const char* stage = "recognize_raw";
    return query(stage, handle, frame && size != 0, out_result, [&]() -> GrsdkResult {
        const ImageSize image = sniffImageSize({static_cast<const std::uint8_t*>(frame), size});
        GRSDK_LOG(Debug, "sdk", "raw frame header: %dx%d (%zu bytes)", image.width, image.height,
                  size);
        throw GrsdkError(GRSDK_UNAVAILABLE, stage, "memfd raw transport is Linux-only");
    });
}

GrsdkStatus grsdk_list_games(GrsdkRuntime* handle, char** out_json)
{
    return query("list_games", handle, true, out_json,
                 [&] { return GrsdkResult{GRSDK_OK, handle->listGames()}; });
}

GrsdkStatus grsdk_reload(GrsdkRuntime* handle, char** out_json)
{
    return query("reload", handle, true, out_json,
                 [&] { return GrsdkResult{GRSDK_OK, handle->reload()}; });
}

GrsdkStatus grsdk_load_encrypted_bundle(GrsdkRuntime* handle, const char* common_path,
                                        const char* game_path, const char* key_hex,
                                        char** out_error)
{
    return command("load_encrypted_bundle", handle && common_path && game_path && key_hex,
                   out_error,
                   [&] { handle->loadEncryptedBundle(common_path, game_path, key_hex); });
}

GrsdkStatus grsdk_load_pycode(GrsdkRuntime* handle, const char* version_key, const char* dir,
                              char** out_error)
{
    return command("load_pycode", handle && version_key && dir, out_error,
                   [&] { handle->loadPycode(version_key, dir); });
}

GrsdkStatus grsdk_unload_pycode(GrsdkRuntime* handle, const char* version_key, char** out_error)
{
    return command("unload_pycode", handle && version_key, out_error,
                   [&] { handle->unloadPycode(version_key); });
}

GrsdkStatus grsdk_set_detect_ocr_transport(GrsdkRuntime* handle, DetectOcrTransport* transport)
{
    return command("set_detect_ocr_transport", handle != nullptr, nullptr,
                   [&] { handle->setDetectOcrTransport(transport); });
}

void grsdk_log(int level, const char* tag, const char* message)
{
    command("log", logEnabled(level), nullptr,
            [&] { logDispatch(level, tag ? tag : "app", message); });
}

void grsdk_set_log_level(int level)
{
    setLogLevel(level);
}

void grsdk_set_log_sink(GrsdkLogSink sink, void* user, int level)
{
    setLogSink(sink, user);
    setLogLevel(level);
}
