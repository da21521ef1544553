/*
 * Hands both callbacks straight to the commerce service and keeps nothing, so separate checks
 * share no state here.
 */
#include "commerce/PlayEnergyQualify.h"

#include "commerce/CommerceService.h"

namespace commerce {

PlayEnergyQualify::PlayEnergyQualify(CommerceService& service)
    : m_service(service)
{
}

void PlayEnergyQualify::checkConsumeQualify(Answer onAnswer, Failure onFailure)
{
    m_service.checkConsumeQualify(std::move(onAnswer), std::move(onFailure));
}

}
