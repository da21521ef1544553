#pragma once

#include "sightkit/util/JsonText.h"

#include <map>
#include <set>
#include <string>

/// The members of a plan's node, with their defaults. Bad content never throws.
namespace grsdk::taskdisp {

inline constexpr char kRecogHero[] = "recog_hero";
inline constexpr char kRecogSkill[] = "recog_skill";
inline constexpr char kRecogText[] = "recog_text";
inline constexpr char kYoloDetect[] = "yolo_detect";

using NodeIds = std::set<std::string>;
using ResultsById = std::map<std::string, Json>;

std::string opOf(const Json& node);

/// The crop box "params"."roi", or an empty array.
Json roiBoxOf(const Json& node);

/// Nodes of one wave with the same key travel as one batch.
std::string groupKeyOf(const Json& node, const std::string& gameId);

/// The group of a node whose mode is "race:<group>"; empty for every other mode.
std::string raceGroupOf(const Json& node);

bool dependsSatisfied(const NodeIds& done, const Json& node);

/// Whether a node with this "run_if" may run, given the results of earlier waves.
bool evalRunIf(const Json& runIf, const ResultsById& results, const NodeIds& skipped);

}
