/*
 * Feeds literal JSON and address strings to the parser, the https filter and the log cleaners, and
 * compares the results without a network or a window. The https rule is checked twice, on single
 * addresses and inside a whole document, where an entry that breaks it drops out without spoiling
 * the rest.
 */
#include "float/ball/FloatPageMaterials.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::FloatPageMaterials;

TEST(FloatPageMaterials, OnlyHttpsAddressesAreKept)
{
    const struct {
        const char* url;
        const char* kept;
    } cases[] = {
        {"https://cdn.example/a.png", "https://cdn.example/a.png"},
        {"HTTPS://cdn.example/a.png", "HTTPS://cdn.example/a.png"},
        {"http://cdn.example/a.png", ""},
        {"ftp://cdn.example/a.png", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const auto& [url, kept] : cases)
        EXPECT_EQ(lumiaro::SanitizeHttpsUrl(QString::fromUtf8(url)), QString::fromUtf8(kept))
            << url;
}

TEST(FloatPageMaterials, ReadsEverySlotAndSkipsWhatIsNoHttpsString)
{
    const FloatPageMaterials materials = FloatPageMaterials::fromJson(QStringLiteral(R"({
        "float_max": {"url": "https://a/max.png",
                      "animation": ["https://a/0.png", 7, "http://a/1.png", "https://a/2.png"]},
        "float_min": {"url": "https://a/min.png", "animation": ["https://a/m0.png"]},
        "float_live2d": {"url": "https://a/model.zip"},
        "other": 1})"));
    EXPECT_EQ(materials.float_max_url, "https://a/max.png");
    // The number 7 and the http address drop out, so four entries leave two, still in their order.
    EXPECT_EQ(materials.float_max_animation, QStringList({"https://a/0.png", "https://a/2.png"}));
    EXPECT_EQ(materials.float_min_url, "https://a/min.png");
    EXPECT_EQ(materials.float_min_animation, QStringList({"https://a/m0.png"}));
    EXPECT_EQ(materials.float_live2d_url, "https://a/model.zip");
}

// Valid JSON of the wrong shape counts like broken text: a root array, or a number where a slot's
// object belongs, leaves everything empty.
TEST(FloatPageMaterials, AnythingButAnObjectGivesNothing)
{
    for (const char* text : {"", "not json", "[1, 2]", "{}", R"({"float_max": 3})"})
        EXPECT_TRUE(FloatPageMaterials::fromJson(QString::fromUtf8(text)).isEmpty()) << text;
}

TEST(FloatPageMaterials, LogsShowAddressesWithoutTheirQueryOrUser)
{
    EXPECT_EQ(lumiaro::addressForLog("https://me:pw@cdn.example/a.png?sig=SECRET#x"),
              "https://cdn.example/a.png");
    const QString logged = lumiaro::addressesForLog(
        QStringLiteral(R"({"float_max":{"url":"https://cdn.example/a.png?token=SECRET"}})"));
    // Compared as exact text, so the cleaned JSON must also stay compact.
    EXPECT_EQ(logged, QStringLiteral(R"({"float_max":{"url":"https://cdn.example/a.png"}})"));
    EXPECT_FALSE(logged.contains("SECRET"));
}

}
