#include "commerce/PlayEnergyQualify.h"

#include "commerce/CommerceService.h"

namespace commerce {

PlayEnergyQualify& PlayEnergyQualify::instance()
{
    static PlayEnergyQualify check;
    return check;
}

void PlayEnergyQualify::checkConsumeQualify(Answer onAnswer, Failure onFailure)
{
    CommerceService::instance()->checkConsumeQualify(std::move(onAnswer), std::move(onFailure));
}

}
