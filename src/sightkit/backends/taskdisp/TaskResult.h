#pragma once

#include "sightkit/util/JsonText.h"

/// From a back-end's reply to an entry of the result document.
namespace grsdk::taskdisp {

/// "score" when it is a number, else 0.
double resultScore(const Json& result);

/// Whether "hit" is the boolean true.
bool isMarkedHit(const Json& result);

/// Whether the reply found something: as its own "hit" says, else by its text or its name.
bool isHitResult(const Json& result);

/// The reply as an object that has "hit", "op" and "crop_id". Its own members always stand.
Json normalizeTaskResult(Json reply, const Json& node);

/// The entry of a node that ran, from its normalised result.
Json nodeEntry(const Json& node, const std::string& id, const Json& result);
Json skippedEntry(const Json& node, const std::string& id);

/// The entry of a task of the flat form, which gets no "hit".
Json flatEntry(const Json& task, const Json& reply);

}
