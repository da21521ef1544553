#pragma once

#include "sightkit/util/JsonText.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// What the engines find, and the result object that a back-end named `source` makes of it. A
/// default record is the answer of an engine that is not loaded.
namespace grsdk {

inline constexpr char kUnknownName[] = "Unknown";

struct Detection {
    std::int32_t class_id = 0;
    std::string class_name;
    float score = 0;
    /// x1, y1, x2, y2 in pixels of the image.
    std::array<std::int32_t, 4> box{};
};

struct OcrLine {
    std::string text;
    float score = 0;
    float x_min = 0;
    float y_min = 0;
    float x_max = 0;
    float y_max = 0;
    bool has_box = false;
};

struct OcrResult {
    std::string text;
    std::vector<OcrLine> lines;
};

struct LabelScore {
    std::string label;
    float score = 0;
};

struct HeroMatch {
    std::string name = kUnknownName;
    float score = 0;
    std::vector<LabelScore> candidates;
};

struct SkillMatch {
    std::string hero = kUnknownName;
    std::string skill = kUnknownName;
    float score = 0;
};

Json detectResult(const std::vector<Detection>& detections, const char* source);
Json textResult(const OcrResult& text, const char* source);
Json heroResult(const HeroMatch& match, const char* source);
Json skillResult(const SkillMatch& match, const char* source);

}
