#include "Fixtures.h"
#include "RemoteFixtures.h"
#include "TestPaths.h"

#include "sightkit/backends/rpc/RpcInferBackend.h"
#include "sightkit/engines/ModelFiles.h"
#include "sightkit/engines/OcrEngine.h"
#include "sightkit/engines/RetrievalEngines.h"
#include "sightkit/engines/net/NcnnLayers.h"
#include "sightkit/engines/net/NcnnParam.h"
#include "sightkit/engines/net/NeuralNet.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>

namespace grsdk {
namespace {

using fixtures::forEachMutation;
using fixtures::LogLines;
using fixtures::ScopedVariable;
using fixtures::ScriptedTransport;

using Operation = bool (IInferenceBackend::*)(const std::string&, std::string*, std::string*);

std::string modelFile(const std::string& name)
{
    return test::readFile(test::buildFolder() / "tests/sightkit/models" / name).value();
}

ByteView view(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

/// Weights on the boundary that the executor requires, as the back-end keeps them.
struct AlignedWeights {
    explicit AlignedWeights(const std::string& bytes)
        : storage(bytes.size() / sizeof(float) + 1)
    {
        std::memcpy(storage.data(), bytes.data(), bytes.size());
        size = bytes.size();
    }

    const std::uint8_t* data() const
    {
        return reinterpret_cast<const std::uint8_t*>(storage.data());
    }

    std::vector<float> storage;
    std::size_t size = 0;
};

TEST(DamagedFiles, GalleryArraysAreRefusedOrReadButNeverOverrun)
{
    const std::pair<const char*, bool> arrays[] = {
        {"models/hero_lib.emb.npy", false},
        {"models/skill_lib.feats.npy", false},
        {"models/hero_lib.labels.npy", true},
        {"models/skill_lib.labels.npy", true},
    };
    for (const auto& [name, labels] : arrays) {
        const std::string original = modelFile(name);
        const std::size_t rows =
            labels ? readNpyLabels(view(original), 0).value_or(std::vector<std::string>{}).size()
                   : 0;
        int read = 0;
        forEachMutation(original, 600, [&](const std::string& damaged) {
            if (labels) {
                for (std::size_t expected :
                     {rows, std::size_t{2}, std::size_t{3}, std::size_t{1} << 40})
                    read += readNpyLabels(view(damaged), expected).has_value();
            } else if (const auto matrix = readNpyFloatMatrix(view(damaged))) {
                EXPECT_EQ(matrix->values.size(), std::size_t(matrix->rows) * matrix->cols);
                ++read;
            }
        });
        EXPECT_GT(read, 0) << name; // Some damage leaves an array readable: the fuzzing reached it.
    }
}

TEST(DamagedFiles, NetworksThatDoNotLoadStayUnloadedAndThoseThatDoRunSafely)
{
    LogLines log;
    const std::string detParam = modelFile("common_models/ocr_det.ncnn.param");
    const std::string recParam = modelFile("common_models/ocr_rec.ncnn.param");
    const std::string recWeights = modelFile("common_models/ocr_rec.ncnn.bin");
    const AlignedWeights det(modelFile("common_models/ocr_det.ncnn.bin"));
    const std::string dictionary = modelFile("common_models/ocr_dict.txt");
    std::vector<std::uint8_t> pixels(40 * 16 * 3, 200);
    for (std::size_t i = 0; i < pixels.size(); i += 7)
        pixels[i] = 20;
    const ImageBuffer image(pixels.data(), 40, 16, 3);

    int loaded = 0;
    const auto readWith = [&](const std::string& param, const std::string& weights) {
        const AlignedWeights rec(weights);
        OcrEngine engine;
        if (!engine.LoadBlobs(detParam.c_str(), det.data(), det.size, param.c_str(), rec.data(),
                              rec.size, dictionary.data(), dictionary.size(), false)) {
            EXPECT_FALSE(engine.loaded());
            return;
        }
        ++loaded;
        engine.Recognize(image, true, false);
        engine.Recognize(image, false, true);
    };
    forEachMutation(recParam, 400,
                    [&](const std::string& damaged) { readWith(damaged, recWeights); });
    forEachMutation(recWeights, 200,
                    [&](const std::string& damaged) { readWith(recParam, damaged); });
    EXPECT_GT(loaded, 0);

    const std::string ragParam = modelFile("models/rag.ncnn.param");
    const AlignedWeights ragWeights(modelFile("models/rag.ncnn.bin"));
    forEachMutation(ragParam, 300, [&](const std::string& damaged) {
        RagEngine engine;
        if (engine.LoadBlobs(damaged.c_str(), ragWeights.data(), ragWeights.size,
                             view(modelFile("models/hero_lib.emb.npy")),
                             view(modelFile("models/hero_lib.labels.npy")), false)) {
            engine.RecogHero(image);
        }
    });
}

TEST(DamagedFiles, NetworkTextsThatAnExecutorWouldMisreadAreRefusedBeforeItSeesThem)
{
    const std::string head = "7767517\n";
    const std::string input = "Input input 0 1 in0 0=8 1=8 2=3\n";
    const std::string layer = "Pooling pool 1 1 in0 out0 0=1 1=2 2=2\n";
    const std::string name256(256, 'n');
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {head + "2 2\n" + input + layer, nullptr},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 31=1 -23331=2,1,2\n", nullptr},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 32=1\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 -5=1\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 -23332=1,1\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 -23300=3,1,2\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 -23300=1,1,2\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 -23300=4097\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 out0 0=1.00000000000001\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 " + name256 + "\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling " + name256 + " 1 1 in0 out0\n", "unreadable"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in1 out0\n", "no layer before it makes"},
        {head + "2 2\n" + input + "Pooling pool 1 1 in0 in0\n", "made twice"},
        {head + "2 1\n" + input + layer, "more blobs than it announces"},
        {head + "2 0\n" + input + layer, "counts unreadable"},
        {head + "2 2000000000\n" + input + layer, "counts unreadable"},
        {head + "3 3\n" + input + layer, "fewer layers"},
        {"7767518\n2 2\n" + input + layer, "magic"},
    };
    for (const auto& [text, why] : cases) {
        std::string error;
        const auto graph = ncnnfile::parseParam(text, &error);
        EXPECT_EQ(graph.has_value(), why == nullptr) << text << error;
        EXPECT_THAT(error, testing::HasSubstr(why ? why : "")) << text;
    }
}

TEST(DamagedFiles, LayerNumbersThatAnExecutorWouldDivideByOrRunPastAreRefusedOnBothPaths)
{
    const std::string rag = modelFile("models/rag.ncnn.param");
    const std::string yolo = modelFile("models/yolo.ncnn.param");
    const std::string rec = modelFile("common_models/ocr_rec.ncnn.param");
    const std::string ragWeights = modelFile("models/rag.ncnn.bin");
    const std::map<const std::string*, std::string> weightsOf = {
        {&rag, ragWeights},
        {&yolo, modelFile("models/yolo.ncnn.bin")},
        {&rec, modelFile("common_models/ocr_rec.ncnn.bin")},
    };
    // rag: Input 224 × 224 × 3, a 1 × 1 Convolution of 3 outputs, a Pooling of 56, a Reshape.
    const struct {
        const std::string& param;
        std::string from;
        std::string to;
        const char* why;
    } cases[] = {
        {rag, "", "", nullptr},
        {yolo, "", "", nullptr},
        {rec, "1=3 11=6", "1=1 11=6", "channels that reach it"},
        {rag, "0=3 1=1", "0=3", "kernel, dilation or stride below 1"},
        {rag, "1=56 2=56", "2=56", "kernel or stride below 1"},
        {rag, "1=56 2=56", "1=56 2=0", "kernel or stride below 1"},
        {rag, "5=0", "5=0 3=0", "kernel, dilation or stride below 1"},
        {rag, "5=0", "5=0 2=-1", "kernel, dilation or stride below 1"},
        {rag, "5=0", "5=0 4=-1", "negative pad"},
        {rag, "0=3 1=1", "0=0 1=1", "no outputs"},
        {rag, "6=9", "6=8", "do not divide"},
        {rag, "2=3", "2=4", "channels that reach it"},
        {yolo, "2=90000", "2=90300", "input that reaches it"},
        {rag, "5=0", "5=1", "weights end before"},
        {rag, "6=9", "6=9.0", "wrong kind"},
        {rag, "6=9", "-23306=1,9", "wrong kind"},
        {rag, "5=0", "5=0 17=1", "does not read: 17"},
        {rag, "5=0", "5=0 19=1", "weight source"},
        {rag, "5=0", "5=0 9=2", "numbers of its activation"},
        {rag, "2=56", "2=56 7=1", "no adaptive output side"},
        {rag, "1=56", "1=225", "larger than its padded input"},
        {rag, "0=48", "0=49", "product differs"},
        {yolo, "0=0\n", "0=2\n", "axis that its input lacks"},
    };
    const auto pathFor = [](const std::string& name, const std::string& contents) {
        const auto file = test::scratchFolder() / name;
        EXPECT_TRUE(test::replaceFileContents(file, contents));
        return file.string();
    };
    for (const auto& [param, from, to, why] : cases) {
        std::string text = param;
        if (!from.empty())
            text.replace(text.find(from), from.size(), to);
        const std::string& weights = weightsOf.at(&param);
        std::string error;
        EXPECT_EQ(ncnnfile::readNetwork(text, view(weights), &error).has_value(), why == nullptr)
            << to;
        EXPECT_THAT(error, testing::HasSubstr(why ? why : "")) << to;

        const AlignedWeights aligned(weights);
        const auto fromMemory = makeNeuralNet();
        EXPECT_EQ(fromMemory->loadMemory(text.c_str(), aligned.data(), aligned.size, false),
                  why == nullptr)
            << to << fromMemory->loadError();
        const auto fromFiles = makeNeuralNet();
        EXPECT_EQ(
            fromFiles->loadFiles(pathFor("net.param", text), pathFor("net.bin", weights), false),
            why == nullptr)
            << to << fromFiles->loadError();
    }
    std::string error;
    const std::string longer = ragWeights + std::string(4, '\0');
    EXPECT_FALSE(ncnnfile::readNetwork(rag, view(longer), &error));
    EXPECT_THAT(error, testing::HasSubstr("run on past the last layer"));
}

TEST(DamagedReplies, RemoteRepliesGiveResultsNeverACrash)
{
    LogLines log;
    const ScopedVariable batches("GRSDK_OCR_BATCH", "1");
    const ScopedVariable vix("GRSDK_RAG_BACKEND", "vix");
    const ScopedVariable ragBatches("GRSDK_RAG_BATCH", "1");
    std::string answer;
    ScriptedTransport host([&](const std::string&, const Json&) { return answer; });
    RpcInferBackend backend;
    backend.SetDetectOcrTransport(&host);

    const Json crop = R"({"roi":"r","roi_box":[1,2,3,4],"image_ref":{"image_base64":"aGk="},
        "task":{"params":{"mode":"rec_only"}}})"_json;
    const std::string batch = toJsonText({{"crops", {crop, crop}}});
    const std::pair<std::string, Operation> replies[] = {
        {R"([[3,0.9,[1,2,3,4]],{"class_id":1,"bbox":[1,2,3,4]}])", &IInferenceBackend::Detect},
        {R"([{"text":"A","box":[[1,2],[3,4],[5,6],[7,8]]},{"text":"B","box":[1,2,3,4]}])",
         &IInferenceBackend::RecogText},
        {R"({"results":[{"task_id":"local_ocr_1","result":"[{\"text\":\"A\",\"box\":[1,2,3,4]}]"}]})",
         &IInferenceBackend::RecogTextBatch},
        {R"({"hits":[{"label":"A","score":0.5,"image_url":"u"},{"label":"B"}]})",
         &IInferenceBackend::RecogHero},
        {R"({"results":[{"task_id":"local_rag_hero_1","result":{"hits":[{"label":"A"}]}}]})",
         &IInferenceBackend::RecogHeroBatch},
    };
    for (const auto& [original, operation] : replies) {
        const bool isBatch = operation == &IInferenceBackend::RecogTextBatch
                             || operation == &IInferenceBackend::RecogHeroBatch;
        forEachMutation(original, 400, [&](const std::string& damaged) {
            answer = damaged;
            std::string reply;
            const bool answered =
                (backend.*operation)(isBatch ? batch : toJsonText(crop), &reply, nullptr);
            if (answered) {
                EXPECT_TRUE(parseJsonOrNull(reply).is_object()) << damaged;
            } else {
                EXPECT_TRUE(isBatch);
            }
        });
    }
}

}
}
