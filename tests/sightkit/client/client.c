/* A host written in C, which knows the library only by its header.
 * usage: sightkit_client BUNDLE_FOLDER PYTHON_SOURCES SCRATCH_FOLDER MODEL_BUNDLES MODELS */
#include "sightkit/sightkit.h"

#include "HostTransport.h"

#include <locale.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { PATH_SIZE = 4096, KEY_DIGITS = 64, LONG_LINE = 5000, LIVES = 100, GROWTH_PER_LIFE = 256 };

static const char* bundles;
static const char* python;
static const char* scratch;
static const char* modelBundles;
static const char* models;
static char* text;

#define CHECK(condition) check(condition, #condition, __LINE__)

/* Makes a call that writes `text`, and checks its status and a part of that text (or none). */
#define EXPECT(call, status, part)                                                                 \
    do {                                                                                           \
        CHECK((call) == (status));                                                                 \
        CHECK(textHas(part));                                                                      \
        grsdk_free_result(text);                                                                   \
        text = NULL;                                                                               \
    } while (0)

static void check(int passed, const char* condition, int line)
{
    if (passed)
        return;
    fprintf(stderr, "line %d: %s\ntext: %s\n", line, condition, text ? text : "(null)");
    exit(EXIT_FAILURE);
}

static int textHas(const char* part)
{
    return part ? text && strstr(text, part) : !text;
}

static const char* join(char* path, const char* folder, const char* name)
{
    CHECK(snprintf(path, PATH_SIZE, "%s/%s", folder, name) < PATH_SIZE);
    return path;
}

static size_t readFile(const char* path, char* buffer, size_t capacity)
{
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL);
    const size_t size = fread(buffer, 1, capacity, file);
    fclose(file);
    return size;
}

static GrsdkRuntime* createWithPlainAdapter(void)
{
    char config[3 * PATH_SIZE];
    snprintf(config, sizeof config,
             "{\"side\":\"stub\",\"py_mode\":\"embedded\",\"python_home\":\"%s\","
             "\"adapter_dir\":\"%s/adapters\"}",
             scratch, python);
    GrsdkRuntime* runtime = NULL;
    EXPECT(grsdk_create(config, &runtime, &text), GRSDK_OK, NULL);
    return runtime;
}

static void keepLine(int level, const char* tag, const char* message, void* line)
{
    snprintf(line, 2 * LONG_LINE, "%d %s %s", level, tag, message);
}

static void linesReachTheSinkWhole(void)
{
    static char line[2 * LONG_LINE];
    grsdk_set_log_sink(keepLine, line, 2);
    grsdk_log(1, "quiet", "dropped");
    CHECK(line[0] == '\0');
    grsdk_log(7, NULL, NULL);
    CHECK(strcmp(line, "7 app ") == 0);

    static char key[LONG_LINE];
    memset(key, 'k', sizeof key - 2);
    key[sizeof key - 2] = '!';
    GrsdkRuntime* runtime = createWithPlainAdapter();
    CHECK(grsdk_unload_pycode(runtime, key, NULL) == GRSDK_OK);
    CHECK(strstr(line, key) != NULL);
    grsdk_destroy(runtime);
    grsdk_set_log_sink(NULL, NULL, 4);
}

static void noteRemoteSettings(int level, const char* tag, const char* message, void* seen)
{
    (void)level;
    (void)tag;
    if (strstr(message, "rpc config"))
        *(int*)seen = 1;
}

/* A runtime whose Python cannot start is given up before the remote settings are read. */
static void pythonLeavesTheHostAlone(void)
{
    static int remoteSettingsRead = 0;
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    setenv("GRSDK_RPC_CONFIG", "/absent/rpc.json", 1);
    grsdk_set_log_sink(noteRemoteSettings, &remoteSettingsRead, 2);
    GrsdkRuntime* runtime = NULL;
    EXPECT(grsdk_create("{\"adapter_dir\":\"/absent\"}", &runtime, &text), GRSDK_NOT_READY,
           "No module named 'adapters'\",\"stage\":\"py_bridge\"");
    grsdk_set_log_sink(NULL, NULL, 4);
    unsetenv("GRSDK_RPC_CONFIG");
    CHECK(!remoteSettingsRead);
    CHECK(signal(SIGINT, SIG_DFL) == SIG_DFL && signal(SIGPIPE, SIG_DFL) == SIG_DFL);
    CHECK(strcmp(setlocale(LC_ALL, NULL), "C") == 0);
}

static void badArgumentsGiveAStatusWithoutAText(void)
{
    const uint8_t frame[16] = {0};
    GrsdkRuntime* runtime = createWithPlainAdapter();
    EXPECT(grsdk_create("{}", NULL, &text), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_destroy(NULL), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_recognize(runtime, "{}", NULL), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_recognize_bgra(runtime, NULL, frame, 15, 2, 2, &text), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_recognize_bgra(runtime, NULL, frame, 16, -2, -2, &text), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_load_pycode(runtime, "g:1", NULL, &text), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_set_detect_ocr_transport(NULL, NULL), GRSDK_BAD_ARGUMENT, NULL);
    EXPECT(grsdk_recognize_raw(runtime, NULL, frame, 16, &text), GRSDK_UNAVAILABLE,
           "recognize_raw");
    EXPECT(grsdk_recognize(runtime, NULL, &text), GRSDK_OK, "\"version\":\"0.0.0\"");
    grsdk_destroy(runtime);
}

static void damagedBundlesAndKeysAreRefused(void)
{
    char common[PATH_SIZE], game[PATH_SIZE], path[PATH_SIZE];
    char key[KEY_DIGITS + 1] = {0};
    static char container[1 << 16];
    join(common, bundles, "common.gcm");
    readFile(join(path, bundles, "key.txt"), key, KEY_DIGITS);
    const size_t size = readFile(join(path, bundles, "cs2.gcm"), container, sizeof container);
    container[size / 2] ^= 1;
    FILE* flipped = fopen(join(game, scratch, "flipped.gcm"), "wb");
    CHECK(flipped && fwrite(container, size, 1, flipped) == 1 && fclose(flipped) == 0);

    GrsdkRuntime* runtime = createWithPlainAdapter();
    EXPECT(grsdk_load_encrypted_bundle(runtime, common, game, key, &text), GRSDK_STAGE_FAILED,
           "{\"error\":{\"code\":3,\"msg\":\"AES-GCM decrypt failed (bad key or corrupt "
           "container)\",\"stage\":\"load_encrypted_bundle\"},\"ok\":false}");
    EXPECT(grsdk_load_encrypted_bundle(runtime, common, game, key + 1, &text), GRSDK_BAD_ARGUMENT,
           "AES-256 key must be 64 hex chars");
    EXPECT(grsdk_load_encrypted_bundle(runtime, common, common, key, &text), GRSDK_STAGE_FAILED,
           "game bundle missing MANIFEST.json");
    EXPECT(grsdk_load_encrypted_bundle(runtime, "\xFF", game, key, &text), GRSDK_STAGE_FAILED,
           "cannot open file: \xEF\xBF\xBD");
    grsdk_destroy(runtime);

    EXPECT(grsdk_create(NULL, &runtime, &text), GRSDK_OK, NULL);
    EXPECT(grsdk_load_encrypted_bundle(runtime, common, game, key, &text), GRSDK_BAD_ARGUMENT,
           "requires py_mode=embedded");
    grsdk_destroy(runtime);
}

static void* loadRecogniseAndUnload(void* runtime)
{
    const char* request = "{\"game_id\":\"cs2\",\"version\":\"7\","
                          "\"detections\":[{\"bbox\":[1,2,3,4],\"class_id\":0}]}";
    char folder[PATH_SIZE];
    EXPECT(grsdk_load_pycode(runtime, "cs2:7", join(folder, python, "games/cs2"), &text), GRSDK_OK,
           NULL);
    EXPECT(grsdk_list_games(runtime, &text), GRSDK_OK, "[{\"game_id\":\"cs2\",\"version\":\"7\"}]");
    EXPECT(grsdk_reload(runtime, &text), GRSDK_OK, "\"reloaded\":[{");
    EXPECT(grsdk_recognize(runtime, request, &text), GRSDK_OK, "\"class_name\":\"hero\"");
    EXPECT(grsdk_unload_pycode(runtime, "cs2:7", &text), GRSDK_OK, NULL);
    EXPECT(grsdk_recognize(runtime, request, &text), GRSDK_STAGE_FAILED, "not loaded: cs2:7");
    return NULL;
}

static size_t heapAfterLives(void)
{
    for (int i = 0; i < LIVES; ++i) {
        GrsdkRuntime* runtime = createWithPlainAdapter();
        pthread_t worker;
        CHECK(pthread_create(&worker, NULL, loadRecogniseAndUnload, runtime) == 0);
        pthread_join(worker, NULL);
        CHECK(grsdk_destroy(runtime) == GRSDK_OK);
    }
    return mallinfo2().uordblks;
}

static void handlesMoveBetweenThreadsWithoutGrowth(void)
{
    const size_t settled = heapAfterLives();
    CHECK(heapAfterLives() <= settled + LIVES * GROWTH_PER_LIFE);
}

/* Whether the parts appear in `text` in this order. */
static int textHasInOrder(const char* const* parts, int count)
{
    const char* from = text;
    for (int i = 0; i < count; ++i) {
        from = from ? strstr(from, parts[i]) : NULL;
        if (!from)
            return 0;
        from += strlen(parts[i]);
    }
    return 1;
}

static void anEncryptedPairReadsASyntheticFrame(void)
{
    enum { WIDTH = 1280, HEIGHT = 720, FRAME_BYTES = WIDTH * HEIGHT * 4 };
    char common[PATH_SIZE], game[PATH_SIZE], path[PATH_SIZE], config[2 * PATH_SIZE];
    char key[KEY_DIGITS + 1] = {0};
    readFile(join(path, modelBundles, "key.txt"), key, KEY_DIGITS);
    uint8_t* frame = malloc(FRAME_BYTES);
    CHECK(frame
          && readFile(join(path, models, "frame.bgra"), (char*)frame, FRAME_BYTES) == FRAME_BYTES);

    snprintf(config, sizeof config,
             "{\"side\":\"client\",\"py_mode\":\"embedded\",\"pycode_debug\":false,"
             "\"python_home\":\"%s\",\"local\":{\"device\":\"auto\"}}",
             scratch);
    GrsdkRuntime* runtime = NULL;
    EXPECT(grsdk_create(config, &runtime, &text), GRSDK_OK, NULL);
    EXPECT(grsdk_load_encrypted_bundle(runtime, join(common, modelBundles, "common.gcm"),
                                       join(game, modelBundles, "cs2.gcm"), key, &text),
           GRSDK_OK, NULL);
    const char* request = "{\"side\":\"client\",\"game_id\":\"cs2\",\"version\":\"2.0\"}";
    CHECK(grsdk_recognize_bgra(runtime, request, frame, FRAME_BYTES, WIDTH, HEIGHT, &text)
          == GRSDK_OK);
    CHECK(textHas("\"bbox\":[256,104,384,232],\"class_id\":0,\"class_name\":\"hero\""));
    CHECK(textHas("\"bbox\":[640,104,768,232],\"class_id\":1,\"class_name\":\"skill\""));
    CHECK(textHas("\"heroes\":[{\"bbox\":[256,104,384,232],\"name\":\"Ana\""));
    CHECK(textHas("\"hero_name\":\"Ana\",\"score\""));
    CHECK(textHas("\"skill_name\":\"Dash\""));
    CHECK(textHas("\"counters\":[{\"bbox\":[640,576,880,672],\"text\":\"407\"}]"));
    const char* stages[] = {"\"stage\":\"route\"",       "\"stage\":\"yolo\"",
                            "\"stage\":\"plan_crops\"",  "\"stage\":\"decide_recog_tasks\"",
                            "\"stage\":\"run_tasks\"",   "\"stage\":\"assemble\"",
                            "\"stage\":\"build_output\""};
    CHECK(textHasInOrder(stages, 7));
    CHECK(!textHas("\"stage\":\"followup\""));
    grsdk_free_result(text);
    text = NULL;
    EXPECT(grsdk_destroy(runtime), GRSDK_OK, NULL);
    free(frame);
}

/* Three counters read through the host's transport: one batch call, or, when the host answers a
 * batch with nothing, one call for each. */
static void aHostTransportReadsTextCropsInOneBatch(void)
{
    char config[3 * PATH_SIZE], folder[PATH_SIZE];
    snprintf(config, sizeof config,
             "{\"side\":\"server\",\"py_mode\":\"embedded\",\"python_home\":\"%s\","
             "\"adapter_dir\":\"%s/adapters\",\"rpc\":{\"ocr_target\":\"host\"}}",
             scratch, python);
    GrsdkRuntime* runtime = NULL;
    EXPECT(grsdk_create(config, &runtime, &text), GRSDK_OK, NULL);
    EXPECT(grsdk_load_pycode(runtime, "cs2:7", join(folder, python, "games/cs2"), &text), GRSDK_OK,
           NULL);
    const char* request =
        "{\"game_id\":\"cs2\",\"version\":\"7\",\"image_base64\":\"aGVsbG8=\",\"detections\":["
        "{\"bbox\":[0,0,10,10],\"class_id\":2},{\"bbox\":[20,0,30,10],\"class_id\":2},"
        "{\"bbox\":[40,0,50,10],\"class_id\":2}]}";
    const char* counters = "\"counters\":[{\"bbox\":[0,0,10,10],\"text\":\"42\"},"
                           "{\"bbox\":[20,0,30,10],\"text\":\"42\"},"
                           "{\"bbox\":[40,0,50,10],\"text\":\"42\"}]";
    setenv("GRSDK_OCR_BATCH", "1", 1);
    for (int takesBatches = 1; takesBatches >= 0; --takesBatches) {
        DetectOcrTransport* host = host_transport_create(takesBatches);
        CHECK(grsdk_set_detect_ocr_transport(runtime, host) == GRSDK_OK);
        EXPECT(grsdk_recognize(runtime, request, &text), GRSDK_OK, counters);
        CHECK(host_transport_calls(host, "ocr_batch") == 1);
        CHECK(host_transport_calls(host, "ocr") == (takesBatches ? 0 : 3));
        CHECK(grsdk_set_detect_ocr_transport(runtime, NULL) == GRSDK_OK);
        host_transport_destroy(host);
    }
    unsetenv("GRSDK_OCR_BATCH");
    grsdk_destroy(runtime);
}

int main(int argc, char** argv)
{
    CHECK(argc == 6);
    bundles = argv[1];
    python = argv[2];
    scratch = argv[3];
    modelBundles = argv[4];
    models = argv[5];

    pythonLeavesTheHostAlone();
    linesReachTheSinkWhole();
    badArgumentsGiveAStatusWithoutAText();
    damagedBundlesAndKeysAreRefused();
    handlesMoveBetweenThreadsWithoutGrowth();
    anEncryptedPairReadsASyntheticFrame();
    aHostTransportReadsTextCropsInOneBatch();
    return EXIT_SUCCESS;
}
