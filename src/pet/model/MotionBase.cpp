/*
 * Shared base of motions and expressions: it keeps the effect ids, calls handlers only where one
 * is set, and supplies the fade curve.
 */
#include "pet/model/MotionBase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro::puppet {

float easeSine(float t)
{
    if (t < 0)
        return 0;
    if (t > 1)
        return 1;
    // For example, 0.25 gives about 0.146 and 0.5 gives 0.5.
    return 0.5f - 0.5f * std::cos(t * std::numbers::pi_v<float>);
}

void MotionBase::setEffectIds(std::vector<PuppetId> eyeBlink, std::vector<PuppetId> lipSync)
{
    m_eyeBlinkIds = std::move(eyeBlink);
    m_lipSyncIds = std::move(lipSync);
}

void MotionBase::notifyFinished()
{
    if (m_finished)
        m_finished(this);
}

void MotionBase::fireEvent(const std::string& value) const
{
    if (m_event)
        m_event(value);
}

}
