#pragma once

#include "pet/model/PuppetId.h"

#include <functional>
#include <string>
#include <vector>

namespace lumiaro::puppet {

class Puppet;

/// What motions and expressions share: fades, weight, and the parameters that the model's own
/// blink and lip movement own.
class MotionBase {
public:
    virtual ~MotionBase() = default;

    void setFadeInTime(float seconds) { m_fadeIn = seconds; }
    void setFadeOutTime(float seconds) { m_fadeOut = seconds; }
    float fadeInTime() const { return m_fadeIn; }
    float fadeOutTime() const { return m_fadeOut; }
    void setWeight(float weight) { m_weight = weight; }
    void setEffectIds(std::vector<PuppetId> eyeBlink, std::vector<PuppetId> lipSync);
    /// Called once when the motion ends in a queue.
    void setFinishedHandler(std::function<void(MotionBase*)> handler)
    {
        m_finished = std::move(handler);
    }
    void notifyFinished();
    /// Called with the value of each event the motion passes.
    void setEventHandler(std::function<void(const std::string&)> handler)
    {
        m_event = std::move(handler);
    }

    /// Seconds of one run; a negative value plays until replaced.
    virtual float duration() const { return -1; }
    /// Applies the motion at `time` seconds after its start with the fade weight.
    virtual void apply(Puppet& puppet, float time, float previousTime, float weight) = 0;

protected:
    void fireEvent(const std::string& value) const;
    std::vector<PuppetId> m_eyeBlinkIds;
    std::vector<PuppetId> m_lipSyncIds;
    float m_weight = 1;

private:
    float m_fadeIn = 1;
    float m_fadeOut = 1;
    std::function<void(MotionBase*)> m_finished;
    std::function<void(const std::string&)> m_event;
};

/// 0 → 0 and 1 → 1 along half a sine wave, as every fade goes.
float easeSine(float t);

}
