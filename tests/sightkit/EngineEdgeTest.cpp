#include "Fixtures.h"

#include "sightkit/engines/OcrEngine.h"
#include "sightkit/engines/RetrievalEngines.h"
#include "sightkit/engines/TextDetection.h"
#include "sightkit/engines/YoloEngine.h"

#include <gmock/gmock.h>

#include <cmath>
#include <set>

namespace grsdk {
namespace {

using fixtures::LogLines;
using fixtures::ScopedVariable;

/// A ".npy" file of the given version, header text and data.
std::string npy(int major, const std::string& header, const std::string& data)
{
    std::string bytes = "\x93NUMPY";
    bytes += static_cast<char>(major);
    bytes += '\0';
    const std::size_t length = header.size();
    for (int i = 0; i < (major == 1 ? 2 : 4); ++i)
        bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
    return bytes + header + data;
}

std::string floats(std::size_t count)
{
    std::string data;
    for (std::size_t i = 0; i < count; ++i) {
        const float value = static_cast<float>(i);
        data.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return data;
}

/// Fixed-width UTF-32 entries of `width` code points.
std::string codePoints(const std::vector<std::u32string>& entries, std::size_t width)
{
    std::string data;
    for (std::u32string entry : entries) {
        entry.resize(width, U'\0');
        data.append(reinterpret_cast<const char*>(entry.data()), width * 4);
    }
    return data;
}

ByteView view(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TEST(NpyFiles, MatricesNeedALittleEndianFloatHeaderAndTheirBytes)
{
    const std::string shape34 = "{'descr': '<f4', 'fortran_order': False, 'shape': (3, 4), }";
    const struct {
        std::string file;
        bool reads;
    } cases[] = {
        {npy(1, shape34, floats(12)), true},
        {npy(2, shape34, floats(12)), true},
        {npy(3, R"({"descr": "|f4", "shape": (3,4)})", floats(13)), true},
        {npy(4, shape34, floats(12)), false},
        {npy(1, shape34, floats(11)), false},
        {npy(1, "{'descr': '>f4', 'shape': (3, 4)}", floats(12)), false},
        {npy(1, "{'descr': '<f8', 'shape': (3, 4)}", floats(24)), false},
        {npy(1, "{'descr': '<f4', 'fortran_order': True, 'shape': (3, 4)}", floats(12)), false},
        {npy(1, "{'descr': '<f4', 'shape': (12,)}", floats(12)), false},
        {npy(1, "{'descr': '<f4', 'shape': ()}", floats(12)), false},
        {npy(1, "{'descr': '<f4', 'shape': (0, 4)}", ""), false},
        {npy(1, "{'descr': '<f4', 'shape': (65536, 65536)}", floats(12)), false},
        {npy(1, "{'descr': '<f4', 'shape': (99999999999, 1)}", floats(12)), false},
        {npy(1, "{'descr': '<f4', 'shape': (3, 4", floats(12)), false},
        {npy(1, "{'descr: '<f4', 'shape': (3, 4)}", floats(12)), false},
        {npy(1, "", ""), false},
        {npy(1, shape34, floats(12)).substr(0, 9), false},
        {npy(1, shape34, "").substr(0, 30), false},
        {"\x93NUMPX" + npy(1, shape34, floats(12)).substr(6), false},
    };
    for (const auto& [file, reads] : cases) {
        const auto matrix = readNpyFloatMatrix(view(file));
        EXPECT_EQ(matrix.has_value(), reads) << file.substr(0, 60);
        if (matrix && reads) {
            EXPECT_EQ(matrix->rows, 3);
            EXPECT_EQ(matrix->cols, 4);
            EXPECT_EQ(matrix->values.size(), 12U);
            EXPECT_EQ(matrix->values[11], 11.0F);
        }
    }
}

TEST(NpyFiles, LabelsAreFixedWidthTextsCutAtTheirFirstZero)
{
    const std::string labels = codePoints({U"Ana", U"B\u00e9\u4e2d\U0001F600", U"C\0D"}, 8);
    const std::string file = npy(1, "{'descr': '<U8', 'shape': (3,)}", labels);
    EXPECT_THAT(readNpyLabels(view(file), 3).value_or(std::vector<std::string>{}),
                testing::ElementsAre("Ana", "B\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "C"));
    // An array of no entries holds no text, whatever width its entries would have.
    EXPECT_THAT(readNpyLabels(view(npy(1, "{'descr': '<U8', 'shape': (0,)}", "")), 0),
                testing::Optional(testing::IsEmpty()));

    const std::pair<std::string, std::size_t> refused[] = {
        {file, 2},
        {npy(1, "{'descr': '>U8', 'shape': (3,)}", labels), 3},
        {npy(1, "{'descr': '<U0', 'shape': (3,)}", labels), 3},
        {npy(1, "{'descr': '<Ux', 'shape': (3,)}", labels), 3},
        {npy(1, "{'descr': '<U8', 'shape': (3, 1)}", labels), 3},
        {npy(1, "{'descr': '<U8', 'shape': (3,)}", labels.substr(0, 95)), 3},
        {npy(1, "{'descr': '<U99999999999', 'shape': (3,)}", labels), 3},
        {npy(1, "{'descr': '<U1073741824', 'shape': (4,)}", labels), 4},
    };
    for (const auto& [bytes, expected] : refused)
        EXPECT_FALSE(readNpyLabels(view(bytes), expected)) << bytes.substr(10, 40) << expected;
}

TEST(Detector, SuppressionKeepsBoxesAtTheThresholdAndOneOfEqualTwins)
{
    // Boxes of IoU exactly 0.5 with the first one.
    const std::vector<Box> boxes = {{0, 0, 2, 1}, {0, 0, 1, 1}, {0, 0, 2, 1}, {10, 10, 11, 11}};
    const struct {
        std::vector<float> scores;
        float threshold;
        std::set<int> kept;
    } cases[] = {
        {{0.9F, 0.8F, 0.1F, 0.7F}, 0.5F, {0, 1, 3}},
        {{0.9F, 0.8F, 0.1F, 0.7F}, 0.49F, {0, 3}},
        {{0.5F, 0.2F, 0.5F, 0.5F}, 0.5F, {0, 1, 3}},
    };
    for (const auto& [scores, threshold, kept] : cases) {
        const std::vector<int> order = nmsGreedy(boxes, scores, threshold);
        const std::set<int> found(order.begin(), order.end());
        if (kept.contains(0) && scores[0] == scores[2]) {
            // Equal twins: whichever comes first stays, the other goes.
            EXPECT_EQ(found.size(), kept.size());
            EXPECT_NE(found.contains(0), found.contains(2));
        } else {
            EXPECT_EQ(found, kept) << threshold;
        }
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_GE(scores[order[i - 1]], scores[order[i]]);
    }
    EXPECT_TRUE(nmsGreedy({}, {}, 0.45F).empty());
}

TEST(SkillMatcher, TheSquareAtTheTopCentreRoundsHalvesToEven)
{
    const struct {
        int cols;
        int rows;
        std::optional<cv::Rect> square;
    } cases[] = {
        {100, 30, cv::Rect(25, 0, 30, 30)},
        {4, 10, cv::Rect(1, 0, 2, 2)},
        {10, 10, cv::Rect(2, 0, 6, 6)},
        {2, 1, cv::Rect(0, 0, 1, 1)},
        {1, 1, cv::Rect(0, 0, 1, 1)},
        {64, 64, cv::Rect(16, 0, 32, 32)},
        {1, 0, std::nullopt},
        {0, 5, std::nullopt},
    };
    for (const auto& [cols, rows, square] : cases)
        EXPECT_EQ(hogSquareRegion(cols, rows), square) << cols << "x" << rows;

    const cv::Mat grey(30, 100, CV_8UC3, cv::Scalar(128, 128, 128));
    const std::vector<float> flat = hogDescriptor(grey, 64);
    ASSERT_EQ(flat.size(), 1764U);
    EXPECT_TRUE(std::ranges::all_of(flat, [](float v) { return v == 0; }));
    EXPECT_TRUE(hogDescriptor(grey, 48).empty());
}

TEST(TextReader, GreedyDecodingCollapsesRepeatsUnlessABlankSeparatesThem)
{
    const OcrDictionary dictionary = {"blank", "a", "b", " "};
    constexpr int kClasses = 5; // one beyond the dictionary
    const auto steps = [](std::vector<int> best) {
        std::vector<float> values(best.size() * kClasses, 0.0F);
        for (std::size_t t = 0; t < best.size(); ++t)
            values[t * kClasses + best[t]] = 0.5F + 0.1F * static_cast<float>(t);
        return values;
    };
    const struct {
        std::vector<int> best;
        std::string text;
        float score;
    } cases[] = {
        {{1, 1, 0, 1}, "aa", (0.5F + 0.8F) / 2},
        {{1, 1, 1}, "a", 0.5F},
        {{1, 4, 1}, "aa", (0.5F + 0.7F) / 2},
        {{4, 4}, "", 0.0F},
        {{0, 2, 3, 2}, "b b", (0.6F + 0.7F + 0.8F) / 3},
        {{}, "", 0.0F},
    };
    for (const auto& [best, text, score] : cases) {
        const std::vector<float> values = steps(best);
        const DecodedText decoded =
            ctcGreedyDecode(values.data(), static_cast<int>(best.size()), kClasses, dictionary);
        EXPECT_EQ(decoded.text, text);
        EXPECT_NEAR(decoded.score, score, 1e-6);
    }

    // The first of equal maxima wins: here the blank.
    const std::vector<float> tie = {0.5F, 0.5F, 0, 0, 0};
    EXPECT_EQ(ctcGreedyDecode(tie.data(), 1, kClasses, dictionary).text, "");
}

TEST(TextSettings, AreReadFromTheEnvironmentAndBadValuesFallBack)
{
    const std::pair<std::string, float> thresholds[] = {
        {"0.5", 0.5F}, {"0", 0.6F}, {"1", 0.6F}, {"1.5", 0.6F}, {"nan", 0.6F}, {"0.5x", 0.6F}};
    for (const auto& [value, threshold] : thresholds) {
        const ScopedVariable scoped("GRSDK_OCR_BOX_THRESHOLD", value);
        EXPECT_FLOAT_EQ(ocrBoxThreshold(), threshold) << value;
    }

    const std::pair<std::string, std::optional<cv::Size>> forced[] = {
        {"641x481", cv::Size(641, 481)}, {"640X480", cv::Size(640, 480)},
        {"640x", std::nullopt},          {"x480", std::nullopt},
        {"20x480", std::nullopt},        {"640x480px", std::nullopt},
        {"640*480", std::nullopt},       {"99999999999x480", std::nullopt}};
    for (const auto& [value, size] : forced) {
        const ScopedVariable scoped("GRSDK_OCR_FORCE_DET_SIZE", value);
        int width = 0;
        int height = 0;
        const bool taken = ocrForcedDetSize(&width, &height);
        EXPECT_EQ(taken, size.has_value()) << value;
        if (taken && size) {
            EXPECT_EQ(cv::Size(width, height), *size) << value;
        }
    }

    LogLines log;
    const std::pair<std::string, int> minSides[] = {{"NATIVE", -1}, {" orig ", -1}, {"0", 0},
                                                    {"720", 720},   {"+720", 720},  {"-5", -1},
                                                    {"12px", -1},   {"abc", -1},    {"+", -1}};
    for (const auto& [value, side] : minSides) {
        const ScopedVariable scoped("GRSDK_OCR_GLOBAL_MIN_SIDE", value);
        EXPECT_EQ(ocrGlobalMinSide(), side) << value;
    }
    const auto lines = log.all();
    EXPECT_EQ(std::ranges::count_if(lines,
                                    [](const std::string& line) {
                                        return line.find("GRSDK_OCR_GLOBAL_MIN_SIDE=")
                                               != std::string::npos;
                                    }),
              1);

    const struct {
        int width;
        int height;
        int mode;
        cv::Size input;
    } sizes[] = {
        {1920, 1080, -1, {1920, 1088}}, {1920, 1080, 0, {960, 544}}, {1920, 1080, 720, {1280, 736}},
        {100, 20, 720, {416, 96}},      {10, 10, 0, {32, 32}},       {10, 10, -1, {32, 32}},
        {100000, 1, 720, {0, 0}},
    };
    for (const auto& [width, height, mode, input] : sizes) {
        const cv::Size found = detectionInputSize(width, height, mode);
        if (input.area() == 0) {
            EXPECT_GT(std::min(found.width, found.height), 0) << width << "x" << height;
        } else {
            EXPECT_EQ(found, input) << width << "x" << height << " mode " << mode;
        }
    }
}

}
}
