#include "Fixtures.h"

#include "TestPaths.h"
#include "sightkit/py/EmbeddedPyBridge.h"

#include <gmock/gmock.h>

#include <thread>

namespace grsdk::fixtures {
namespace {

using testing::HasSubstr;

class Bridge : public PythonTest {
protected:
    void SetUp() override
    {
        PythonTest::SetUp();
        ASSERT_TRUE(m_bridge.Init({}, nullptr));
    }

    /// Loads a game whose route entry has that body. The error, or the empty text.
    std::string load(const std::string& key, const std::string& routeBody = "return {}")
    {
        const std::string code = "import grsdk_frame\nclass create:\n"
                                 "    def __init__(self, files): self.files = files\n"
                                 "    def route(self, request): "
                                 + routeBody + "\n";
        m_game["adapter.py"] = secure(code);
        std::string error;
        m_bridge.LoadMemBundle(m_common, m_game, key, &error);
        return error;
    }

    /// The result, or the error.
    std::string call(const Json& arguments, PyEntryId entry = PyEntryId::Route)
    {
        std::string text;
        m_bridge.CallEntry(entry, arguments.dump(), kNoFrameFd, &text, &text);
        return text;
    }

    std::string route(const std::string& key) { return call({{"_version", key}}); }

    EmbeddedPyBridge m_bridge;
    BundleFileMap m_common = openPackedBundles().common;
    BundleFileMap m_game;
};

TEST_F(Bridge, SaysWhatIsMissing)
{
    EXPECT_EQ(route(""), "no default module (entry_module import failed)");
    EXPECT_EQ(route("g:0.0.0"), "no default module for debug 0.0.0 fallback");
    EXPECT_EQ(route("g\"/:1"), "version not loaded: g\"/:1");
    EXPECT_EQ(call({}, PyEntryId::InferOcr), "module not loaded for entry: infer_ocr");
    EXPECT_EQ(load(""), "LoadMemBundle: empty version_key");
    m_bridge.Shutdown();
    EXPECT_EQ(route(""), "bridge not initialized");
}

TEST_F(Bridge, PythonErrorsBecomeTexts)
{
    ASSERT_EQ(load("g:1", "raise SystemExit('bad')"), "");
    EXPECT_EQ(route("g:1"), "bad");
    EXPECT_EQ(call({{"_version", "g:1"}}, PyEntryId::Assemble),
              "adapter entry not callable: assemble");
    python("import adapters.dispatcher as answer\nanswer.route = len");
    EXPECT_EQ(route(""), "bad argument type for built-in operation");

    std::string error;
    EXPECT_FALSE(m_bridge.CallEntry(PyEntryId::Route, "\xFF", kNoFrameFd, &error, &error));
    EXPECT_THAT(error, testing::StartsWith("args_json is not valid UTF-8 for route: "));
}

TEST_F(Bridge, VersionsShareNoModulesAndSeeNoModels)
{
    m_game["models/yolo.bin"] = secure("weights");
    for (const std::string number : {"1", "2"}) {
        m_game["tables/names.py"] = secure("NUMBER = " + number);
        ASSERT_EQ(load("g:" + number,
                       "from .tables import names; return [names.NUMBER, len(self.files)]"),
                  "");
    }
    EXPECT_EQ(route("g:1"), "[1,2]");
    EXPECT_EQ(route("g:2"), "[2,2]");
    EXPECT_EQ(call({{"_version", "g:0.0.0"}, {"game_id", "g"}}), "[2,2]");
    ASSERT_TRUE(m_bridge.UnloadVersion("g:1", nullptr));
    EXPECT_EQ(route("g:1"), "version not loaded: g:1");
}

TEST_F(Bridge, ANewerCommonBundleTakesOver)
{
    ASSERT_EQ(load("g:1"), "");
    for (const char* file : {"adapters/dispatcher.py", "adapters/_version_loader.py"})
        m_common[file] = secure(std::string(asText(m_common[file])) + "ADAPTER_VERSION = '9'\n");
    ASSERT_EQ(load("h:1"), "");
    EXPECT_EQ(Json::parse(call(Json::object(), PyEntryId::GetAdapterVersion)),
              R"({"adapter_version":"9","games":[{"game_id":"g","version":"1"},
                  {"game_id":"h","version":"1"}]})"_json);
}

TEST_F(Bridge, BadLoaderCodeIsRefusedAndLeavesNothingBehind)
{
    const std::string magic =
        python("import importlib.util as u\nanswer = u.MAGIC_NUMBER[:2].hex()");
    const std::string header = std::string{static_cast<char>(std::stoi(magic, nullptr, 16) >> 8),
                                           static_cast<char>(std::stoi(magic, nullptr, 16))}
                               + "\r\n" + std::string(12, '\0');
    const std::pair<std::string, const char*> cases[] = {
        {header.substr(1), "truncated pyc"},
        {"old!" + header, "pyc was compiled for another Python version"},
        {header + "N", "pyc holds no code"},
        {header, "EOF read where object expected"},
    };
    for (const auto& [pyc, error] : cases) {
        m_common["adapters/_mem_bundle.pyc"] = secure(pyc);
        EXPECT_EQ(load("g:1"), error);
    }
    m_common = {{"adapters/_mem_bundle.py", secure("raise ValueError('half done')")}};
    EXPECT_EQ(load("g:1"), "half done");
    m_common.clear();
    EXPECT_EQ(load("g:1"), "bundle missing adapters/_mem_bundle.py(c)");

    m_common = openPackedBundles().common;
    m_game["adapter.pyc"] = secure("old!" + header);
    EXPECT_THAT(load("g:1"), HasSubstr("adapter.pyc was compiled for another Python version"));
    m_game.clear();
    EXPECT_EQ(load("g:1"), "");
}

TEST_F(Bridge, AFrameIsCopiedOncePerBindingAndOnlyOnItsThread)
{
    ASSERT_EQ(load("g:1", "take = grsdk_frame.take_frame_bgra; f = take(); "
                          "return f and [list(f[0]), f[1], f[2], f is take(), f[3]]"),
              "");
    std::uint8_t pixel[] = {1, 2, 3, 4};
    ASSERT_TRUE(m_bridge.BindBgraFrame(pixel, 1, 1));
    const int sequence = Json::parse(route("g:1"))[4];
    std::thread([&] { EXPECT_EQ(route("g:1"), "null"); }).join();

    pixel[0] = 9;
    m_bridge.BindBgraFrame(pixel, 1, 1);
    EXPECT_EQ(Json::parse(route("g:1")), Json({{9, 2, 3, 4}, 1, 1, true, sequence + 1}));
    m_bridge.BindBgraFrame(nullptr, 0, 0);
    EXPECT_EQ(route("g:1"), "null");
    EXPECT_FALSE(makePyBridge("worker_pool")->BindBgraFrame(pixel, 1, 1));
}

TEST_F(Bridge, TheWorkerPoolBridgeFailsSilentlyUntilItsInitAndThenServesTheAdapter)
{
    const auto pool = makePyBridge("worker_pool");
    std::string result;
    std::string error;
    EXPECT_FALSE(pool->CallEntry(PyEntryId::Route, "{}", kNoFrameFd, &result, &error));
    EXPECT_FALSE(pool->LoadVersion("g:1", ".", &error));
    EXPECT_FALSE(pool->UnloadVersion("g:1", &error));
    EXPECT_FALSE(pool->LoadMemBundle(m_common, m_game, "g:1", &error));
    EXPECT_EQ(error, "");

    ASSERT_TRUE(pool->Init({}, nullptr));
    m_game["adapter.py"] = secure("class create:\n    def __init__(self, files): pass\n"
                                  "    def route(self, request): return ['pool']\n");
    ASSERT_TRUE(pool->LoadMemBundle(m_common, m_game, "g:1", &error)) << error;
    EXPECT_TRUE(
        pool->CallEntry(PyEntryId::Route, R"({"_version":"g:1"})", kNoFrameFd, &result, &error))
        << error;
    EXPECT_EQ(result, R"(["pool"])");

    // Each Init starts the bridge anew, without the versions that it held.
    ASSERT_TRUE(pool->Init({}, nullptr));
    EXPECT_FALSE(
        pool->CallEntry(PyEntryId::Route, R"({"_version":"g:1"})", kNoFrameFd, &result, &error));
    EXPECT_EQ(error, "version not loaded: g:1");
    pool->Shutdown();
    EXPECT_FALSE(pool->CallEntry(PyEntryId::Route, "{}", kNoFrameFd, &result, &error));
    EXPECT_EQ(error, "bridge not initialized");
}

TEST_F(Bridge, ReloadReadsAVersionsFolderAgain)
{
    const auto folder = test::scratchFolder();
    ASSERT_EQ(load("g:1"), "");
    ASSERT_TRUE(test::replaceFileContents(folder / "rules.json", "{}"));
    ASSERT_TRUE(m_bridge.LoadVersion("h:1", folder, nullptr));
    EXPECT_EQ(call(Json::object(), PyEntryId::ReloadGames),
              R"({"ok":true,"reloaded":[{"game_id":"h","version":"1"}]})");

    ASSERT_TRUE(test::replaceFileContents(folder / "rules.json", R"({"classes":{"x":{}}})"));
    EXPECT_THAT(call(Json::object(), PyEntryId::ReloadGames), HasSubstr("rule x: 'read' must be"));
    EXPECT_EQ(route("h:1"), R"({"detections":[]})");
}

TEST_F(Bridge, RemoteCallsArePostedToTheirTargets)
{
    ASSERT_EQ(load("g:1"), "");
    const std::string address = python(R"(
import http.server, threading
class Echo(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.wfile.write(b"HTTP/1.0 200 OK\r\n\r\n" + self.path.encode() + body)
def serve(server):
    with server:
        server.handle_request()
        server.handle_request()
server = http.server.HTTPServer(("127.0.0.1", 0), Echo)
threading.Thread(target=serve, args=[server], daemon=True).start()
answer = f"http://127.0.0.1:{server.server_port}"
)");
    const ScopedVariable direct("no_proxy", "127.0.0.1");
    const Json frame{{"_side", "server"},
                     {"game_id", "cs2"},
                     {"passthrough_data",
                      {{"__ocr_target__", address + "/ocr"},
                       {"__vecsvc_target__", address + "/vec"},
                       {"__detect_target__", "file:///etc/passwd"},
                       {"__timeout_ms__", "60000"}}}};
    call(frame);
    EXPECT_EQ(call(frame, PyEntryId::InferOcr), "/ocr" + frame.dump());
    EXPECT_EQ(call({{"game_id", "cs2"}}, PyEntryId::InferVecsvc), R"(/vec{"game_id":"cs2"})");
    EXPECT_THAT(call(frame, PyEntryId::InferDetect), HasSubstr("__error__"));
}

}
}
