#pragma once

#include "game/session/PlayEnergyCheck.h"

class CommerceService;

namespace commerce {

/// The play session's energy check through the commerce service's signed request. The application
/// makes one over its service and hands it to the play session's record.
class PlayEnergyQualify : public lumiaro::buddy::PlayEnergyCheck {
public:
    /// Asks through `service`, which outlives the check.
    explicit PlayEnergyQualify(CommerceService& service);

    void checkConsumeQualify(Answer onAnswer, Failure onFailure) override;

private:
    CommerceService& m_service;
};

}
