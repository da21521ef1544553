#include "Fixtures.h"

#include "TestPaths.h"
#include "sightkit/api/GrsdkConfig.h"
#include "sightkit/py/SearchPaths.h"

#include <gmock/gmock.h>

namespace grsdk::fixtures {
namespace {

Json rpcDefaults(const std::string& config)
{
    return Json::parse(rpcDefaultsOf(readGrsdkConfig(config).backend));
}

TEST(Config, TheSideChoosesThePythonModeAndBadJsonMeansDefaults)
{
    EXPECT_EQ(readGrsdkConfig(R"({"side":"client"})").py_mode, "embedded");
    const GrsdkConfig config = readGrsdkConfig("{nonsense");
    EXPECT_EQ(config.side, "server");
    EXPECT_EQ(config.py_mode, "worker_pool");
    EXPECT_TRUE(config.bridge.pycode_debug);
    EXPECT_EQ(rpcDefaults("[]"), R"({"rag_backend":"vecsvc","timeout_ms":"3000"})"_json);
    EXPECT_EQ(rpcDefaults(R"({"rpc":{"timeout_ms":0}})"), R"({"rag_backend":"vecsvc"})"_json);
}

TEST(Config, KeysWinOverTheEnvironmentAndFilesOverLocal)
{
    const ScopedVariable debug("GRSDK_PYCODE_DEBUG", "no");
    const ScopedVariable workers("GRSDK_WORKER_NUM", " +4 please");
    EXPECT_FALSE(readGrsdkConfig("{}").bridge.pycode_debug);
    EXPECT_EQ(readGrsdkConfig("{}").bridge.worker_num, 4);

    const GrsdkConfig config = readGrsdkConfig(R"({"pycode_debug":1,"worker_num":-3,
        "local":{"yolo_bin":"outer","yolo_param":"p","files":{"yolo_bin":"inner"}}})");
    EXPECT_TRUE(config.bridge.pycode_debug);
    EXPECT_EQ(config.bridge.worker_num, 1);
    EXPECT_EQ(config.backend.model_files.yolo_bin, "inner");
    EXPECT_EQ(config.backend.model_files.yolo_param, "p");
}

TEST(Config, RemoteSettingsComeInlineThenFromTheProfileThenFromTheFilesDefaults)
{
    const LogLines log;
    const auto file = test::scratchFolder() / "rpc.json";
    ASSERT_TRUE(test::replaceFileContents(file, R"({"active_profile":"test",
        "defaults":{"detect_target":"d0","ocr_target":"o0","timeout_ms":500,
            "rag_domain_map":{"hero":"h","n":1},"rag_backend_by_domain":"{\"skill\":\"rag\"}"},
        "profiles":{"test":{"detect_target":"d1","ocr_target":"o1","model_info":{"v":2}}}})"));
    const ScopedVariable path("GRSDK_RPC_CONFIG", file);
    EXPECT_EQ(rpcDefaults(R"({"rpc":{"ocr_target":"o2","rag_domain_map":{}}})"),
              R"({"detect_target":"d1","ocr_target":"o2","timeout_ms":"500","rag_backend":"vecsvc",
                  "rag_domain_map":{"hero":"h"},"rag_backend_by_domain":{"skill":"rag"},
                  "model_info":{"v":2}})"_json);

    const ScopedVariable profile("GRSDK_RPC_PROFILE", "absent");
    EXPECT_EQ(rpcDefaults("{}")["detect_target"], "d0");
    EXPECT_THAT(log.all(), testing::Contains(testing::HasSubstr("profile 'absent' not found")));
}

TEST(Config, PythonPathListsSplitOnlyAtColonsAndKeepTheirDriveLetters)
{
    const ScopedVariable sitePackages("GRSDK_PYTHON_SITE_PACKAGES", "/site;x");
    const ScopedVariable paths("GRSDK_PYTHONPATH", R"(a:b::/c;d:D:\lib:e:/more)");
    EXPECT_THAT(adapterSearchPaths("D:/games/adapters/"),
                testing::ElementsAre("/site;x", "a", "b", "/c;d", R"(D:\lib)", "e:/more",
                                     "D:/games/adapters/", "D:/games"));
}

}
}
