#pragma once

#include "net/WireFwd.h"

#include <QString>

#include <vector>

namespace TimingReport {

/// Tells the server that a scene began or ended in a chat room; the outcome is only logged.
/// Nothing is sent without both ids. GUI thread.
void report(const QString& agentId, const QString& roomId, nexo::qz::common::ReportScene scene,
            const std::vector<nexo::qz::common::ReportEvent>& events, const QString& gameId = {});

}
