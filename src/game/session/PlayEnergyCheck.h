#pragma once

#include "proto/push_common.pb.h"

#include <QString>

#include <functional>

namespace lumiaro::buddy {

/// Whether the user has the energy for a play session. The commerce service answers it with its
/// signed request; the application hands it to `BuddyPlayStatus`. GUI thread.
class PlayEnergyCheck {
public:
    using Answer =
        std::function<void(bool qualified, const nexo::qz::common::ConsumeQualifyContent& tip)>;
    using Failure = std::function<void(int code, const QString& message)>;

    virtual ~PlayEnergyCheck() = default;

    /// `onAnswer` gets the verdict with the tip to show (not qualified without a tip);
    /// `onFailure` a refusal of the request, an answer that does not parse or is empty, or a
    /// network failure. Exactly one of them is called, later.
    virtual void checkConsumeQualify(Answer onAnswer, Failure onFailure) = 0;
};

}
