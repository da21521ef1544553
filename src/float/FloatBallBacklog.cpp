/*
 * Gates what is offered on the ball still being pending, and empties each kept value as it is
 * taken, so a second take finds nothing.
 */
#include "float/FloatBallBacklog.h"

#include <utility>

namespace lumiaro {

void FloatBallBacklog::offerMaterials(const QString& materials)
{
    if (m_ballPending)
        setMaterials(materials);
}

void FloatBallBacklog::offerLaunching(bool launching)
{
    if (m_ballPending)
        setLaunching(launching);
}

bool FloatBallBacklog::offerPrewarmAgent(const QString& agentId)
{
    if (!m_ballPending)
        return false;
    setPrewarmAgent(agentId);
    return true;
}

std::optional<QString> FloatBallBacklog::takeMaterials()
{
    return std::exchange(m_materials, std::nullopt);
}

bool FloatBallBacklog::takeLaunching()
{
    return std::exchange(m_launching, false);
}

std::optional<QString> FloatBallBacklog::takePrewarmAgent()
{
    // Emptied before it is looked at. An empty id counts as no character: "a1" is answered once,
    // then nullopt.
    QString agent = std::exchange(m_prewarmAgent, {});
    if (agent.isEmpty())
        return std::nullopt;
    return agent;
}

}
