#include "app/links/ProgramUpdates.h"

#include "updater/AppUpdateManager.h"

namespace lumiaro {

ProgramUpdates::ProgramUpdates(StowbyResources& resources)
    : m_resources(resources)
{
}

ProgramUpdates::~ProgramUpdates() = default;

AppUpdateManager& ProgramUpdates::updater()
{
    if (!m_updater)
        m_updater = std::make_unique<AppUpdateManager>(m_resources);
    return *m_updater;
}

void ProgramUpdates::checkNow()
{
    updater().maybeCheck(QStringLiteral("manual"));
}

void ProgramUpdates::stopTriggers()
{
    if (m_updater)
        m_updater->stopTriggers();
}

}
