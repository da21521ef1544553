#include "Fixtures.h"
#include "TestPaths.h"

#include "sightkit/backends/LocalInferBackend.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>

namespace grsdk {
namespace {

using fixtures::LogLines;

std::filesystem::path models()
{
    return test::buildFolder() / "tests/sightkit/models";
}

/// The local back-end with the generated models, and the frame that they were made for.
class LocalBackend : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string frame = test::readFile(models() / "frame.bgra").value();
        m_frame.assign(frame.begin(), frame.end());
        m_expected = Json::parse(test::readFile(models() / "expected.json").value());
        InferBackendConfig config;
        config.game_model_dir = (models() / "models").string();
        config.common_models_dir = (models() / "common_models").string();
        ASSERT_TRUE(m_backend.Init(config, nullptr));
        ASSERT_TRUE(
            m_backend.BindBgraFrame(m_frame.data(), width(), height(), m_frame.size(), nullptr));
    }

    int width() const { return m_expected["width"]; }
    int height() const { return m_expected["height"]; }

    Json call(bool (LocalInferBackend::*operation)(const std::string&, std::string*, std::string*),
              const Json& request)
    {
        std::string reply;
        EXPECT_TRUE((m_backend.*operation)(toJsonText(request), &reply, nullptr));
        return parseJsonOrNull(reply);
    }

    LogLines m_log;
    LocalInferBackend m_backend;
    std::vector<std::uint8_t> m_frame;
    Json m_expected;
};

TEST_F(LocalBackend, LoadsEveryEngineFromTheModelFolders)
{
    EXPECT_TRUE(m_backend.yoloLoaded());
    EXPECT_TRUE(m_backend.ragLoaded());
    EXPECT_TRUE(m_backend.hogLoaded());
    EXPECT_TRUE(m_backend.ocrLoaded());
}

TEST_F(LocalBackend, FindsThePlantedBoxesInTheBoundFrame)
{
    const Json detections = call(&LocalInferBackend::Detect, Json::object())["detections"];
    ASSERT_EQ(detections.size(), 2U) << detections;
    EXPECT_EQ(detections[0]["class_name"], "hero");
    EXPECT_EQ(detections[0]["bbox"], m_expected["hero"]["bbox"]);
    EXPECT_EQ(detections[1]["class_name"], "skill");
    EXPECT_EQ(detections[1]["bbox"], m_expected["skill"]["bbox"]);
    EXPECT_GT(detections[0]["confidence"].get<double>(), 0.9);
}

TEST_F(LocalBackend, NamesTheHeroAndTheSkillInTheirBoxes)
{
    const Json hero =
        call(&LocalInferBackend::RecogHero, {{"task", {{"bbox", m_expected["hero"]["bbox"]}}}});
    EXPECT_EQ(hero["name"], m_expected["hero"]["name"]) << hero;
    EXPECT_GT(hero["score"].get<double>(), 0.9);
    EXPECT_EQ(hero["topk"].size(), 2U);

    const Json skill =
        call(&LocalInferBackend::RecogSkill, {{"task", {{"bbox", m_expected["skill"]["bbox"]}}}});
    EXPECT_EQ(skill["hero_name"], m_expected["skill"]["hero_name"]) << skill;
    EXPECT_EQ(skill["skill_name"], m_expected["skill"]["skill_name"]);
}

TEST_F(LocalBackend, ReadsTheDigitsOfARegionAndPlacesTheirLineInTheFrame)
{
    const Json region = parseJsonOrNull(test::readFile(models() / "game/rules.json").value());
    const Json rect = region["regions"]["counter"]["rect"];
    const int x = static_cast<int>(std::lround(rect[0].get<double>() * width()));
    const int y = static_cast<int>(std::lround(rect[1].get<double>() * height()));
    const int w = static_cast<int>(std::lround(rect[2].get<double>() * width()));
    const int h = static_cast<int>(std::lround(rect[3].get<double>() * height()));
    const Json text =
        call(&LocalInferBackend::RecogText,
             {{"task", {{"params", {{"roi", {x, y, w, h}}, {"ocr_mode", "rec_only"}}}}}});
    EXPECT_EQ(text["text"], m_expected["counter"]) << text;
    ASSERT_EQ(text["lines"].size(), 1U);
    EXPECT_EQ(text["lines"][0]["box"][0], Json::array({double(x), double(y)}));
    EXPECT_EQ(text["lines"][0]["box_coord"], "abs");
}

TEST_F(LocalBackend, AnswersDefaultsWithoutAnImage)
{
    m_backend.UnbindBgraFrame();
    EXPECT_EQ(call(&LocalInferBackend::Detect, Json::object()),
              Json::parse(R"({"detections":[],"source":"local"})"));
    const Json hero = call(&LocalInferBackend::RecogHero, Json::object());
    EXPECT_EQ(hero["name"], "Unknown");
    EXPECT_FALSE(hero.contains("topk"));
}

TEST(ModelManifest, ReadsRolesUntilAValueThatItReadsIsNotText)
{
    using Roles = std::map<std::string, std::string>;
    const struct {
        const char* text;
        Roles roles;
    } cases[] = {
        // "id" is not read where "role" names the role, whatever it holds.
        {R"({"models":[{"file":"a.param","role":"yolo_param","id":7},
                       {"file":"b.bin","role":"yolo_bin"}]})",
         {{"yolo_param", "a.param"}, {"yolo_bin", "b.bin"}}},
        {R"({"models":{},"assets":[{"file":"c.param","id":"yolo_param"}]})",
         {{"yolo_param", "c.param"}}},
        {R"({"models":[{"file":"a","role":"r1"},{"file":"b","role":"","id":5},
                       {"file":"c","role":"r3"}]})",
         {{"r1", "a"}}},
        {R"({"models":[{"file":"a","role":"r1"},{"file":"b","role":"r2"},
                       {"file":"a2","role":"r1"}]})",
         {{"r1", "a2"}, {"r2", "b"}}},
    };
    const std::filesystem::path folder = test::scratchFolder() / "manifest";
    std::filesystem::create_directories(folder);
    for (const auto& [text, roles] : cases) {
        ASSERT_TRUE(test::replaceFileContents(folder / "models_manifest.json", text));
        const ModelManifest manifest = readModelManifest(folder.string());
        EXPECT_TRUE(manifest.found) << text;
        EXPECT_EQ(manifest.roles, roles) << text;
    }
}

TEST(LocalBundles, TheDetectorTakesTheFirstNameThatAnEntryAnswers)
{
    const auto bytes = [](const char* name) {
        const std::string text = test::readFile(models() / "models" / name).value();
        return SecureBytes(text.begin(), text.end());
    };
    const SecureBytes param = bytes("yolo.ncnn.param");
    const BundleFileMap weightsAndClasses{{"models/yolo.ncnn.bin", bytes("yolo.ncnn.bin")},
                                          {"models/classes.txt", bytes("classes.txt")}};
    const auto withParam = [&](const char* entry) {
        BundleFileMap files = weightsAndClasses;
        files.emplace(entry, param);
        return files;
    };
    const BundleFileMap brokenCommon{{"yolo.ncnn.param", SecureBytes{'x'}}};
    const struct {
        BundleFileMap game;
        bool loaded;
    } cases[] = {
        // The first name's base name matches the game entry before the second name is tried on
        // the common bundle, whose exact match is broken.
        {withParam("deep/models/yolo.ncnn.param"), true},
        // An entry's base name follows its last "/" only.
        {withParam("deep\\yolo.ncnn.param"), false},
        {weightsAndClasses, false},
    };
    LogLines log;
    for (const auto& [game, loaded] : cases) {
        LocalInferBackend backend;
        ASSERT_TRUE(backend.LoadModelBlobs(brokenCommon, game, {}, nullptr));
        EXPECT_EQ(backend.yoloLoaded(), loaded);
    }
}

}
}
