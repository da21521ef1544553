/* The C interface of the recognition library.
 *
 * Texts are UTF-8. Those passed in are borrowed for the call; those handed out belong to the host,
 * which frees each with grsdk_free_result. A handle may move between threads, but serves one call
 * at a time. The formats are described in docs/recognition.md. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class DetectOcrTransport;
extern "C" {
#else
typedef struct DetectOcrTransport DetectOcrTransport;
#endif

typedef struct GrsdkRuntime GrsdkRuntime;

typedef int GrsdkStatus;
enum {
    GRSDK_OK = 0,
    GRSDK_BAD_ARGUMENT = 1,
    GRSDK_NOT_READY = 2,
    GRSDK_STAGE_FAILED = 3,
    GRSDK_UNAVAILABLE = 99 /* out of memory, or not supported */
};

/* Levels run from 0 (trace) to 4 (error). May be called from several threads at once. */
typedef void (*GrsdkLogSink)(int level, const char* tag, const char* message, void* user);

/* A static text; never freed. */
const char* grsdk_version(void);

/* A null configuration means "{}". out_error may be null, here and below. */
GrsdkStatus grsdk_create(const char* config_json, GrsdkRuntime** out_handle, char** out_error);
GrsdkStatus grsdk_destroy(GrsdkRuntime* handle);
void grsdk_free_result(char* text);

/* Recognises the image that the request names. A failure is described in *out_result. */
GrsdkStatus grsdk_recognize(GrsdkRuntime* handle, const char* request_json, char** out_result);

/* Recognises a packed BGRA frame, which is read in place and only during the call. */
GrsdkStatus grsdk_recognize_bgra(GrsdkRuntime* handle, const char* request_json,
                                 const uint8_t* bgra, size_t byte_size, int width, int height,
                                 char** out_result);

/* Reserved for frames in shared memory; answers GRSDK_UNAVAILABLE. */
GrsdkStatus grsdk_recognize_raw(GrsdkRuntime* handle, const char* request_json, const void* frame,
                                size_t size, char** out_result);

/* The adapter's version and the games it has loaded. */
GrsdkStatus grsdk_list_games(GrsdkRuntime* handle, char** out_json);

/* Asks the adapter to read its games again. */
GrsdkStatus grsdk_reload(GrsdkRuntime* handle, char** out_json);

/* Installs the adapter code and the models of a bundle pair. key_hex has 64 hexadecimal digits. */
GrsdkStatus grsdk_load_encrypted_bundle(GrsdkRuntime* handle, const char* common_path,
                                        const char* game_path, const char* key_hex,
                                        char** out_error);

/* Installs plain adapter code from a folder under version_key, "<game id>:<version>". */
GrsdkStatus grsdk_load_pycode(GrsdkRuntime* handle, const char* version_key, const char* dir,
                              char** out_error);
GrsdkStatus grsdk_unload_pycode(GrsdkRuntime* handle, const char* version_key, char** out_error);

/* The host keeps the transport alive while it is attached; null detaches. */
GrsdkStatus grsdk_set_detect_ocr_transport(GrsdkRuntime* handle, DetectOcrTransport* transport);

void grsdk_log(int level, const char* tag, const char* message);
void grsdk_set_log_level(int level);

/* Sets the sink and the minimum level. Without a sink, lines go to standard output. */
void grsdk_set_log_sink(GrsdkLogSink sink, void* user, int level);

#ifdef __cplusplus
}
#endif
