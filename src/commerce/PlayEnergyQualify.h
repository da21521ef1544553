#pragma once

#include "game/session/PlayEnergyCheck.h"

namespace commerce {

/// The play session's energy check through the commerce service's signed request.
class PlayEnergyQualify : public lumiaro::buddy::PlayEnergyCheck {
public:
    /// The one the application hands to the play session.
    static PlayEnergyQualify& instance();

    void checkConsumeQualify(Answer onAnswer, Failure onFailure) override;
};

}
