#include "Fixtures.h"

#include "TestPaths.h"
#include "sightkit/backends/OperationRecords.h"
#include "sightkit/engines/ImageDecoding.h"
#include "sightkit/engines/OperationResults.h"
#include "sightkit/engines/Pixels.h"
#include "sightkit/pipeline/ImageSize.h"
#include "sightkit/util/Base64.h"

#include <gmock/gmock.h>

#include <climits>

namespace grsdk::fixtures {
namespace {

using namespace std::string_literals;

/// Two pixels side by side: red, blue.
const std::string kPng = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAA"
                         "DUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";

TEST(ImageSize, IsReadFromTheHeaderOfEachFormat)
{
    const std::string riff = "RIFF....WEBP";
    const std::string headers[] = {
        "\x89PNG........IHDR\0\0\x01\x40\0\0\0\xF0"s,
        "\xFF\xD8\xFF\xC4\0\x04..\xFF\xFF\xC0\0\x08\x08\0\xF0\x01\x40."s,
        "BM................\x40\x01\0\0\x10\xFF\xFF\xFF"s,
        "GIF89a\x40\x01\xF0\0......"s,
        riff + "VP8X........\x3F\x01\0\xEF\0\0"s,
        riff + "VP8L.....\x3F\xC1\x3B\0....."s,
        riff + "VP8 ..........\x40\xC1\xF0\0"s,
    };
    for (const std::string& header : headers) {
        EXPECT_EQ(sniffImageSize(asBytes(header)), (ImageSize{320, 240})) << header;
        forEachMutation(header, 500, [](const std::string& damaged) {
            const ImageSize size = sniffImageSize(asBytes(damaged));
            EXPECT_TRUE(size.isKnown() || size == ImageSize{});
        });
    }
    EXPECT_EQ(sniffBase64ImageSize("data:image/png;base64," + kPng), (ImageSize{2, 1}));
    EXPECT_FALSE(sniffBase64ImageSize("data:" + kPng).isKnown());
}

TEST(ImageDecoding, GivesBgrPixelsFromAFileOrADataUrl)
{
    const auto file = test::scratchFolder() / "图.png";
    ASSERT_TRUE(test::replaceFileContents(file, asText(decodeBase64Payload(kPng))));
    EXPECT_EQ(sniffImageFileSize(file), (ImageSize{2, 1}));

    const std::string url = "data:image/png;base64," + kPng.substr(0, 9) + "\r\n" + kPng.substr(9);
    for (const ImageBuffer& image : {decodeImageSource(file, ""), decodeImageSource("", url)}) {
        EXPECT_EQ(image.stride, 6);
        EXPECT_EQ(image.data, image.storage.data());
        EXPECT_THAT(image.storage, testing::ElementsAre(0, 0, 255, 255, 0, 0));
    }
    EXPECT_FALSE(decodeImageSource(file.string() + ".absent", kPng).isValid());
    EXPECT_FALSE(decodeImageSource("", "bm90IGFuIGltYWdl").isValid());
}

TEST(ImageBuffer, CropsAreViewsWithoutTheLastRowAndColumn)
{
    ImageBuffer owner(std::vector<std::uint8_t>(100 * 50 * 4), 100, 50, 4);
    const ImageBuffer whole = cropImageBuffer(owner, -10, -10, INT_MAX, 200);
    EXPECT_EQ(std::tuple(whole.width, whole.height, whole.stride), std::tuple(99, 49, 400));
    const ImageBuffer swapped = cropImageBuffer(whole, 30, 40, 10, 20);
    EXPECT_EQ(ImageBuffer(swapped).data, owner.data + 20 * 400 + 10 * 4);
    EXPECT_FALSE(cropImageBuffer(owner, 120, 0, 130, 10).isValid());

    const ImageBuffer moved = std::move(owner);
    EXPECT_EQ(moved.data, whole.data);
    EXPECT_FALSE(owner.isValid());
}

TEST(OperationRecords, TheCropComesFromTheFirstArrayFound)
{
    const std::pair<const char*, CropRect> cases[] = {
        {"[]", {}},
        {R"({"bbox":[10.9,20,"x",50]})", {10, 20, 0, 50}},
        {R"({"bbox":[1,2,3,4],"task":{"roi_box":[5,5,40,20]}})", {1, 2, 3, 4}},
        {R"({"bbox":[1,2,3,4],"task":{"bbox":[1],"params":{"roi":[5,6,40,20]}}})", {5, 6, 45, 26}},
        {R"({"task":{"roi_box":[5,5,40],"params":{"roi":[1,2,3,4]}}})", {}},
        {R"({"roi_box":[2147483647,-1e300,1,18446744073709551615]})",
         {INT_MAX, INT_MIN, INT_MAX, -1}},
    };
    for (const auto& [request, rect] : cases)
        EXPECT_EQ(readCropRect(Json::parse(request)), rect) << request;
}

TEST(OperationRecords, MembersOfTheWrongTypeCountAsAbsent)
{
    EXPECT_EQ(readTaskId(R"({"_task_id":1,"image_ref":{"_task_id":"inner"}})"_json), "inner");
    EXPECT_EQ(readTaskId(nullptr), "no-task-id");
    EXPECT_EQ(readImageSource(R"({"image_ref":"x","image_path":"top"})"_json).path, "top");
    EXPECT_EQ(readImageSource(R"({"image_ref":{},"image_path":"top"})"_json).path, "");
}

TEST(OperationRecords, LineBoxesMoveToTheFrameOnce)
{
    Json result = textResult({"a", {{"a", 0.5F, 1, 2, 11, 7, true}}}, "local");
    result["lines"].push_back(R"({"box":[1,2,11,7]})"_json);
    offsetLineBoxes(result, {0, 0, 9, 9});
    offsetLineBoxes(result, CropRect{100, 200, 150, 250}.originAndSize());
    offsetLineBoxes(result, {100, 200});
    EXPECT_EQ(toJsonText(result["lines"]),
              R"([{"box":[[101.0,202.0],[111.0,202.0],[111.0,207.0],[101.0,207.0]],)"
              R"("box_coord":"abs","score":0.5,"text":"a"},)"
              R"({"box":[101.0,202.0,111.0,207.0],"box_coord":"abs"}])");
}

TEST(OperationRecords, ALabelThatIsNotUtf8IsStillWritten)
{
    EXPECT_EQ(toJsonText(heroResult({"\xFF", 0.9F, {}}, "local")),
              "{\"name\":\"\uFFFD\",\"score\":0.8999999761581421,\"source\":\"local\","
              "\"type\":\"hero\"}");
}

}
}

TEST(PlanarInput, EachPlaneIsItsChannelLessItsMeanTimesItsScaleInEitherOrder)
{
    const float mean[3] = {10.f, 20.5f, 30.f};
    const float scale[3] = {0.5f, 1.f / 255.f, 2.f};
    for (const int channels : {3, 4}) {
        cv::Mat pixels(2, 3, CV_8UC(channels));
        for (int i = 0; i < int(pixels.total()) * channels; ++i)
            pixels.data[i] = std::uint8_t(i * 37 + 5);
        for (const bool toRgb : {false, true}) {
            const grsdk::Tensor tensor = grsdk::planarInput(pixels, toRgb, mean, scale);
            ASSERT_EQ(tensor.values.size(), std::size_t(3 * 6));
            for (int plane = 0; plane < 3; ++plane)
                for (int at = 0; at < 6; ++at) {
                    const int channel = toRgb ? 2 - plane : plane;
                    const float byte = float(pixels.data[at * channels + channel]);
                    EXPECT_EQ(tensor.values[std::size_t(plane * 6 + at)],
                              (byte - mean[plane]) * scale[plane]);
                }
        }
    }
}
