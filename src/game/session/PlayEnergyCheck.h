#pragma once

#include "proto/push_common.pb.h"

#include <QString>

#include <functional>

class NyoPbRequest;

namespace lumiaro::buddy {

/// Asks the server whether the user has the energy for a play session. `onAnswer` gets the
/// verdict with the tip to show (not qualified without a tip); `onFailure` a business error, an
/// answer that does not parse or is empty, or a network failure. Both run on `request`'s thread.
void checkPlayEnergy(
    NyoPbRequest& request,
    std::function<void(bool qualified, const nexo::qz::common::ConsumeQualifyContent& tip)>
        onAnswer,
    std::function<void(int code, const QString& message)> onFailure);

}
