#include "float/FloatBallBacklog.h"

#include <utility>

namespace lumiaro {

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
    QString agent = std::exchange(m_prewarmAgent, {});
    if (agent.isEmpty())
        return std::nullopt;
    return agent;
}

}
